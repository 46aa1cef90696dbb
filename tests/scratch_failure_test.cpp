// Scratch memory under failure: the library's scratch arrays come from nothrow array new,
// which this program replaces (it exports its definitions, so the loaded library binds to
// them). Every allocation is counted, and any one of them can be made to fail.
//
// The counts are pinned exactly on purpose: two scratch arrays for getInteractValue, one for
// getSValue and none for getAverage are all the allocations these calls may make, and the
// injection below fails allocations by number, so an added or dropped one must show here
// rather than silently shift which allocation a case makes fail.

#include <cstdlib>
#include <new>

#include "orvane_fixture.h"

namespace {

int liveScratch = 0;     // scratch arrays obtained and not yet released
int allocations = 0;     // scratch arrays asked for since the counter was reset
int failAt = -1;         // the allocation (from 0) that fails, or -1

}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (allocations++ == failAt) return nullptr;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) ++liveScratch;
    return p;
}

void operator delete[](void* p) noexcept {
    if (p == nullptr) return;
    --liveScratch;
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }

namespace {

Orvane& lib() { return Orvane::instance(); }

struct Injection : ::testing::Test {
    void SetUp() override { allocations = 0, failAt = -1, liveScratch = 0; }
};

TEST_F(Injection, ScratchReleasedOnEverySuccessfulPath) {
    std::vector<double> y(50, 2.0), out(64, 0.0);
    for (const char* name : allTitles) {
        auto title = text(name);
        ArrayShape s = shapeOf(name);
        allocations = 0;
        EXPECT_EQ(lib().getInteractValue(title.data(), 0, 1, y.data(), out.data()), s.levels * s.levels);
        EXPECT_EQ(allocations, 2) << name;
        EXPECT_TRUE(lib().getSValue(title.data(), y.data(), out.data()));
        EXPECT_EQ(allocations, 3) << name;
        EXPECT_TRUE(lib().getAverage(title.data(), y.data(), out.data()));
        EXPECT_EQ(allocations, 3) << name << ": getAverage allocates nothing";
        EXPECT_EQ(liveScratch, 0) << name;
    }
}

TEST_F(Injection, RefusalsObtainNothing) {
    std::vector<double> y(50, 2.0), out(64, 0.0);
    auto title = text("L8_2_7");
    auto wrong = text("L8_2_8");
    EXPECT_EQ(lib().getInteractValue(title.data(), 2, 2, y.data(), out.data()), -1);
    EXPECT_EQ(lib().getInteractValue(title.data(), 0, 7, y.data(), out.data()), -1);
    EXPECT_EQ(lib().getInteractValue(wrong.data(), 0, 1, y.data(), out.data()), -1);
    EXPECT_FALSE(lib().getSValue(wrong.data(), y.data(), out.data()));
    EXPECT_EQ(allocations, 0);
}

TEST_F(Injection, EachAllocationFailingInTurn) {
    std::vector<double> y(50, 2.0);
    for (const char* name : allTitles) {
        auto title = text(name);
        for (int which = 0; which < 2; ++which) {
            SetUp();
            failAt = which;
            std::vector<double> out(64, 9.0);
            EXPECT_EQ(lib().getInteractValue(title.data(), 0, 1, y.data(), out.data()), -1) << name << " " << which;
            EXPECT_EQ(out, std::vector<double>(64, 9.0));
            EXPECT_EQ(liveScratch, 0) << name << ": the other array was not released";
        }
        SetUp();
        failAt = 0;
        std::vector<double> out(64, 9.0);
        EXPECT_FALSE(lib().getSValue(title.data(), y.data(), out.data())) << name;
        EXPECT_EQ(out, std::vector<double>(64, 9.0));
        EXPECT_EQ(liveScratch, 0);
    }
}

}  // namespace
