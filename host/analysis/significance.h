// The significance levels of the F tables, in one place: the 10 %, 5 % and 1 % tables, their
// keys in the significance library, the confidence of an interval taken from each, and the
// mark a term gets when its F reaches that table's value.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace oa {

struct SignificanceLevel {
    int grade;            // what the significance library's evidence returns at this level
    int alpha;            // percent: 10, 5, 1
    const char* key;      // the table's key: F010, F005, F001
    int confidence;       // percent, of an interval from this table: 90, 95, 99
    const char* percent;  // "10 %"
    const char* mark;     // "*", "**", "***"
};

// Weakest first, as the grades count.
inline constexpr std::array<SignificanceLevel, 3> kSignificanceLevels{{
    {1, 10, "F010", 90, "10 %", "*"},
    {2, 5, "F005", 95, "5 %", "**"},
    {3, 1, "F001", 99, "1 %", "***"},
}};

// The level of an interval's confidence (90, 95, 99); none for another.
const SignificanceLevel* levelOfConfidence(int confidence);
// The level of a table's key (F010, ...); none for another.
const SignificanceLevel* levelOfKey(const std::string& key);
// The level a grade reaches; none for grade 0 (not significant at 10 %).
const SignificanceLevel* levelOfGrade(int grade);

// "", "*", "**", "***" for grades 0..3.
const char* gradeMark(int grade);

// The exact upper tail of the F distribution, P(F(df1, df2) >= f): the p-value of a term's F,
// from Boost.Math's F distribution, not from the three-digit tables.
double fUpperTail(int df1, int df2, double f);
// The grade the p-value reaches: the strictest level whose alpha it is at or below (0: none).
// The marks stay the tables' grades; where the two differ, the report says why.
int gradeOfP(double p);

}  // namespace oa
