// An input error's one line: its location (a file with or without a line, or a named input)
// and then what is wrong, and never an empty location.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_error.h"

namespace {

using oa::InputError;
using oa::Location;

TEST(InputError, StartsWithWhatItIsAbout) {
    struct Case {
        Location where;
        bool file;
        long line;
        std::string line_shown;
    };
    const std::vector<Case> cases = {
        {{"bonding.toml", 12}, true, 12, "bonding.toml:12: give 8 labels"},
        {Location::file("wrong.csv"), true, 0, "wrong.csv: give 8 labels"},
        {{"sheet.csv", 0}, true, 0, "sheet.csv: give 8 labels"},
        {{"sheet.csv", -3}, true, 0, "sheet.csv: give 8 labels"},
        {Location::input("--pool-rule magic"), false, 0, "--pool-rule magic: give 8 labels"},
        {Location::input("the target"), false, 0, "the target: give 8 labels"},
    };
    for (const Case& c : cases) {
        const InputError e(c.where, "give 8 labels");
        SCOPED_TRACE(c.line_shown);
        EXPECT_EQ(std::string(e.what()), c.line_shown);
        EXPECT_EQ(e.where().isFile(), c.file);
        EXPECT_EQ(e.where().line(), c.line);
        EXPECT_EQ(e.message(), "give 8 labels");
        try {
            oa::fail(c.where, "give 8 labels");
        } catch (const InputError& thrown) {
            EXPECT_EQ(std::string(thrown.what()), c.line_shown);
        }
    }
}

// An empty path or name is the throwing code's mistake: a debug build stops on it, and
// otherwise the line still names something.
TEST(InputError, AnEmptyLocationStillNamesSomething) {
    EXPECT_DEBUG_DEATH(Location::file(""), "names the file or input");
    EXPECT_DEBUG_DEATH(Location::input(""), "names the file or input");
#ifdef NDEBUG
    for (const Location& where : {Location::file(""), Location{"", 7}, Location::input("")}) {
        const std::string line = InputError(where, "cannot open the file").what();
        EXPECT_FALSE(where.name().empty());
        EXPECT_EQ(line.rfind(where.text() + ": cannot open the file", 0), 0u) << line;
        EXPECT_NE(line.rfind("(a", 0), std::string::npos) << line;
    }
#endif
}

}  // namespace
