// Reading the significance library's F tables: a critical value, the grade of an F ratio, and
// why a critical value cannot be looked up.
//
// The tables' rows and columns end with 999, which stands for infinity; find and evidence
// answer nothing for a degree of freedom beyond the last one a table stores (their index ends
// at 1000, and the 10 % table has no row 1000 at all). A degree of freedom that large is, as
// the tables mean it, read in the infinite row (df2) or column (df1): every lookup of the host
// goes through readTable and gradeRatio, which do that and say where each table was read.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/significance.h"
#include "libraries.h"

namespace oa {

// The degrees of freedom that stand for infinity in the tables.
inline constexpr int kInfiniteDf = 999;

// Where a table was read: the degrees of freedom asked for, or kInfiniteDf for one beyond the
// table's last row (df2) or column (df1).
struct TablePlace {
    int df1 = 0, df2 = 0;
};

struct TableReading {
    const SignificanceLevel* level = nullptr;  // the table read
    std::optional<double> value;  // none where the table has no value (a gap between columns)
    TablePlace at;
};

// The critical value of `level`'s table at (df1, df2), a degree of freedom beyond the table
// read at infinity.
TableReading readTable(const Libraries& libs, const SignificanceLevel& level, int df1, int df2);

// An F ratio against the three tables.
struct Grading {
    int grade = 0;                                                   // 0..3, as evidence counts
    std::array<TableReading, kSignificanceLevels.size()> readings;  // 10 %, 5 %, 1 %
};

// The grade of `ratio` on (df1, df2): Halvex's evidence at the places the tables are read,
// which is one place for the three tables except where only some of them lack a row (the
// 10 % table at df2 = 1000); there the grade is evidence's rule applied to the values read:
// the levels walked from 10 % to 1 %, one without a value passed over, the first not reached
// ending the walk.
Grading gradeRatio(const Libraries& libs, int df1, int df2, double ratio);

// What `readings` (of a lookup at (df1, df2)) read at infinity, one part per degree of freedom
// moved: "df2 = 1001: beyond the tables' rows, read in their infinite row (999)", or "... the
// 10 % table's rows, read in its infinite row (999)"; the names say which degree of freedom it
// is ("df2 = 1001", "error df 1041"). Empty when none was moved.
std::vector<std::string> beyondTables(std::span<const TableReading> readings, int df1, int df2,
                                      const std::string& df1Name, const std::string& df2Name);

// The complaint (without "oa: ") for a lookup of `key` at (df1, df2) that found no value:
// an unknown key, or the degrees of freedom that no table column or row takes, with the
// nearest ones that do. Which degrees of freedom a table takes is learnt by probing find.
std::string missingCriticalValue(const Libraries& libs, const std::string& key, int df1, int df2);

}  // namespace oa
