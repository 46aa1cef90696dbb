// The analysis of variance's Note column, from a table built by hand: what stands beside a
// term whose mark and p-value part where a table holds no value.

#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis.h"
#include "output/analysis_tables.h"

namespace {

// A term of 21 df against 30 error df: the 5 % and 1 % tables hold no column 21, so its p-value
// (within 5 %) reaches a level whose critical value is missing.
oa::Analysis gapTerm() {
    oa::Analysis a;
    oa::AnovaRow row;
    row.source = "A";
    row.df = 21;
    row.s = 42.0;
    row.v = 2.0;
    row.f = 2.0;
    row.grade = 1;
    row.p = 0.04;
    row.pGrade = 2;
    row.critical = {1.72, std::nullopt, std::nullopt};
    row.criticalAt = {oa::TablePlace{21, 30}, oa::TablePlace{21, 30}, oa::TablePlace{21, 30}};
    a.anova.rows.push_back(row);
    oa::AnovaRow error;
    error.source = "Error";
    error.df = 30;
    error.s = 30.0;
    error.v = 1.0;
    a.anova.error = error;
    a.anova.totalS = 72.0;
    a.anova.totalDf = 51;
    return a;
}

std::string noteOf(const oa::AnovaModel& m) {
    const auto& columns = m.table.columns;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].header == "Note") return m.table.rows.front().cells.at(c).text;
    return "";
}

TEST(AnovaNotes, AMissingCriticalValueIsNamedNotLeftBlank) {
    const std::string note = noteOf(oa::anovaModel(gapTerm()));
    EXPECT_EQ(note, "p = 0.04 is within 5 %, but the 5 % table holds no value at F(21, 30); the mark is the table's");
}

}  // namespace
