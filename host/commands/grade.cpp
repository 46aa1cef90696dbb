// oa grade: the significance grade of an F ratio, with the critical values it was judged by.

#include <cmath>

#include <fmt/format.h>

#include "analysis/significance.h"
#include "commands/commands.h"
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
    const int grade = libs.evidence(df1, df2, f);
    const SignificanceLevel* reached = levelOfGrade(grade);
    std::string out = fmt::format("{} {}  ({})\n", grade, gradeMark(grade),
                                  reached ? fmt::format("significant at {}", reached->percent)
                                          : std::string("not significant at ") + kSignificanceLevels.front().percent);
    for (const SignificanceLevel& level : kSignificanceLevels) {
        std::string key = level.key;
        const double c = libs.find(key.data(), df1, df2);
        if (c >= 0.0) out += fmt::format("  F({}, {}) at {:>4}: {}\n", df1, df2, level.percent, tableValue(c));
    }
    writeStandardOutput(out);
    return 0;
}

}  // namespace oa
