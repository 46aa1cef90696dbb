// Windows hosts may bind by ordinal instead of by name: each ordinal resolves to the very
// function that its name does, and the ordinals past the last export resolve to nothing.

#include "halvex_fixture.h"
#include "orvane_fixture.h"

namespace {

// Compares two ways of resolving the same export, by name and by number, and then calls two
// functions obtained by number alone. The tables of pairs in the tests go through one helper,
// which also probes just outside the numbered range, so each table has to list its library's
// exports completely.
struct Export {
    const char* name;
    unsigned ordinal;
};

void expectOrdinals(const Library& library, std::initializer_list<Export> exports) {
    ASSERT_TRUE(library.loaded());
    for (const Export& e : exports) {
        void* byName = library.address(e.name);
        // Without this check, a name and an ordinal that both fail to resolve would compare equal
        // as null.
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(library.addressOfOrdinal(e.ordinal), byName) << e.name << " @" << e.ordinal;
    }
    EXPECT_EQ(library.addressOfOrdinal(0), nullptr);
    // Ordinals start at 1 without gaps, so the list's size is the last one: nine Orvane entries
    // make this probe 10, and four Halvex entries make it 5. A new export needs its entry here.
    EXPECT_EQ(library.addressOfOrdinal(static_cast<unsigned>(exports.size()) + 1), nullptr);
}

TEST(Ordinals, OrvaneEachOrdinalIsItsNamedExport) {
    expectOrdinals(Orvane::instance().library,
                   {{orvane::listTableTitleName, 1}, {orvane::getPropertyName, 2}, {orvane::getTableName, 3},
                    {orvane::getPlanTableName, 4}, {orvane::getAverageName, 5}, {orvane::getSValueName, 6},
                    {orvane::getInteractValueName, 7}, {orvane::initializeName, 8}, {orvane::finalizeName, 9}});
}

TEST(Ordinals, HalvexEachOrdinalIsItsNamedExport) {
    expectOrdinals(Halvex::instance().library, {{halvex::findName, 1}, {halvex::evidenceName, 2},
                                                {halvex::initializeName, 3}, {halvex::finalizeName, 4}});
}

TEST(Ordinals, CallingByOrdinal) {
    auto count = reinterpret_cast<orvane::ListTableTitleFn>(Orvane::instance().library.addressOfOrdinal(1));
    ASSERT_NE(count, nullptr);
    char* titles[orvane::tableCount] = {};
    EXPECT_EQ(count(titles), orvane::tableCount);
    EXPECT_STREQ(titles[0], "L4_2_3");
    auto find = reinterpret_cast<halvex::FindFn>(Halvex::instance().library.addressOfOrdinal(1));
    ASSERT_NE(find, nullptr);
    char key[] = "F005";
    // The 5 % point of F with 1 and 1 degrees of freedom is about 161.45, tabled to three digits
    // as 161.
    EXPECT_EQ(find(key, 1, 1), 161.0);
}

}  // namespace
