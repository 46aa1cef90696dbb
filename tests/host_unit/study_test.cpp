// The host's pipeline without a subprocess: a study prepared and analysed with the design and
// significance modules linked in. The figures are worked out here from the example's values.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "unit_support.h"
#include "analysis/study_analysis.h"
#include "linked_libraries.h"
#include "plan/study.h"
#include "results.h"

namespace {

TEST(Study, TheExampleAnalysedInProcess) {
    const std::string experiment = fileText(OA_EXAMPLES "/bonding.toml");
    const std::string csv = fileText(OA_EXAMPLES "/bonding-results.csv");
    const oa::Study study = oa::prepareStudy(linkedLibraries(), experiment, "bonding.toml");
    ASSERT_EQ(study.shape.runs, 8);
    ASSERT_EQ(study.plan.rows.size(), 8u);

    // The level means of the cure temperature, from the sheet's own rows.
    std::map<std::string, std::pair<double, int>> byLevel;
    double sum = 0.0;
    int count = 0;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        for (std::size_t k = 6; k < cells.size(); ++k) {
            const double v = std::stod(cells[k]);
            sum += v, ++count;
            byLevel[cells[1]].first += v, ++byLevel[cells[1]].second;
        }
    }
    oa::Results results = oa::parseResults(csv, "bonding-results.csv", study.experiment, study.plan);
    const oa::StudyAnalysis a = oa::analyseStudy(linkedLibraries(), study, std::move(results), {});
    EXPECT_NEAR(a.main.grandMean, sum / count, 1e-12);
    const oa::FactorEffect& temperature = a.main.effects.at(0);
    EXPECT_NEAR(temperature.means.at(0), byLevel["120 C"].first / byLevel["120 C"].second, 1e-12);
    EXPECT_NEAR(temperature.means.at(1), byLevel["150 C"].first / byLevel["150 C"].second, 1e-12);
    EXPECT_EQ(a.responses.size(), 1u);
    EXPECT_FALSE(a.noise);
    EXPECT_FALSE(a.twoStep);
}

// Noise factors get the checks control factors get: each of these outer arrays is refused with
// a line of the file, never accepted or ended by an internal error.
TEST(Study, NoiseFactorsAreCheckedLikeControlFactors) {
    const std::string inner = "title = \"t\"\narray = \"L4_2_3\"\nresponse = \"smaller-the-better\"\n"
                              "[[factors]]\nname = \"A\"\ncolumn = 1\nlevels = [\"a1\", \"a2\"]\n";
    const std::vector<std::string> outers = {
        "array = \"L8_2_7\"\n[[outer.factors]]\nname = \"N\"\ncolumns = [1, 2, 4]\nlevels = [\"a\", \"b\", \"c\", \"d\"]\n",
        "array = \"L8_2_7\"\n[[outer.factors]]\nname = \"N\"\ncolumns = [1, 2, 4]\nlevels = [\"a\", \"b\", \"c\"]\n",
        "array = \"L12_2_11\"\n[[outer.factors]]\nname = \"N\"\ncolumns = [1, 2, 3]\nlevels = [\"a\", \"b\", \"c\", \"d\"]\n",
        "array = \"L4_2_3\"\n[[outer.factors]]\nname = \"N\"\ncolumn = 1\nlevels = [\"a\", \"b\", \"c\"]\n",
    };
    for (const std::string& outer : outers) {
        try {
            (void)oa::prepareStudy(linkedLibraries(), inner + "[outer]\n" + outer, "noise.toml");
            ADD_FAILURE() << "accepted:\n" << outer;
        } catch (const oa::InputError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("noise.toml:", 0), 0u) << e.what();
        }
    }
}

// A file that names no array: the prepared study takes the first array oa suggest names (the
// workbench), or refuses naming it (the commands): one choice for both.
TEST(Study, AFileWithoutAnArrayGetsTheSuggestedOne) {
    const std::string text =
        "[[factors]]\nname = \"A\"\nlevels = [1, 2, 3]\n[[factors]]\nname = \"B\"\nlevels = [1, 2, 3]\n"
        "[[factors]]\nname = \"C\"\nlevels = [1, 2]\n";
    oa::StudyRequest request;
    request.suggestArray = true;
    const oa::Study study = oa::prepareStudy(linkedLibraries(), text, "e.toml", request);
    EXPECT_EQ(study.suggestedArray, "L9_3_4");
    EXPECT_EQ(study.experiment.array, "L9_3_4");
    EXPECT_EQ(study.shape.runs, 9);
    try {
        oa::prepareStudy(linkedLibraries(), text, "e.toml");
        ADD_FAILURE() << "a file without an array was prepared";
    } catch (const oa::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("array = \"L9_3_4\""), std::string::npos) << e.what();
    }
    const oa::Study named = oa::prepareStudy(linkedLibraries(), "array = \"L18_3_7\"\n" + text, "e.toml", request);
    EXPECT_EQ(named.suggestedArray, "");
    EXPECT_EQ(named.shape.runs, 18);
}

// A sheet's bytes as the readers take them, as UTF-8: Windows-1252 (as a spreadsheet on Windows
// saves "CSV") and UTF-16 converted, the byte-order mark dropped, UTF-8 kept.
TEST(Study, SheetTextIsUtf8) {
    const std::string utf8 = "run,T,y2 \xC2\xB5m\r\n1,120 \xC2\xB0" "C,5 \xE2\x82\xAC\r\n";
    const std::string windows = "run,T,y2 \xB5m\r\n1,120 \xB0" "C,5 \x80\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("run,T\r\n1,a\r\n")) utf16 += std::string{c, '\0'};
    EXPECT_EQ(oa::sheetText(utf8, "s.csv"), utf8);
    EXPECT_EQ(oa::sheetText("\xEF\xBB\xBF" + utf8, "s.csv"), utf8);
    EXPECT_EQ(oa::sheetText(windows, "s.csv"), utf8);
    EXPECT_EQ(oa::sheetText(utf16, "s.csv"), "run,T\r\n1,a\r\n");
    EXPECT_THROW(oa::sheetText(utf8 + windows, "s.csv"), oa::InputError);
}

}  // namespace
