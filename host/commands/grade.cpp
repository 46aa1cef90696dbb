// oa grade: the significance grade of an F ratio, with the critical values it was judged by.

#include <cmath>

#include <fmt/format.h>

#include "analysis/significance.h"
#include "commands/commands.h"
#include "analysis/critical_lookup.h"
#include "input_error.h"
#include "io/output_files.h"
#include "output/text_util.h"

namespace oa {

int run(const GradeCommand& command, const Libraries& libs) {
    const int df1 = command.df1, df2 = command.df2;
    const double f = command.ratio;
    const Location typed = Location::input(fmt::format("grade {} {} {}", df1, df2, f));
    if (!std::isfinite(f) || f < 0.0)
        throw InputError(typed, fmt::format("the F ratio is {}; give a finite number of 0 or more (a ratio of two "
                                            "variances)", f));
    if (df1 < 1 || df2 < 1) throw InputError(typed, "degrees of freedom count from 1 (999 for infinity)");
    // A degree of freedom beyond the tables is read in their infinite row or column, for the
    // grade as for the values printed.
    const Grading g = gradeRatio(libs, df1, df2, f);
    const SignificanceLevel* reached = levelOfGrade(g.grade);
    std::string out = fmt::format("{} {}  ({})\n", g.grade, gradeMark(g.grade),
                                  reached ? fmt::format("significant at {}", reached->percent)
                                          : std::string("not significant at ") + kSignificanceLevels.front().percent);
    for (std::size_t k = 0; k < kSignificanceLevels.size(); ++k) {
        const TableReading& r = g.readings[k];
        if (!r.value) continue;
        out += fmt::format("  F({}, {}) at {:>4}: {}\n", df1, df2, kSignificanceLevels[k].percent, tableValue(*r.value));
    }
    for (const std::string& part :
         beyondTables(g.readings, df1, df2, fmt::format("df1 = {}", df1), fmt::format("df2 = {}", df2)))
        out += "  " + part + "\n";
    writeStandardOutput(out);
    return 0;
}

}  // namespace oa
