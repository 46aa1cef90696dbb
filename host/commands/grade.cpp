// oa grade: the significance grade of an F ratio, with the critical values it was judged by.

#include <cmath>

#include <fmt/format.h>

#include "analysis/analysis.h"
#include "commands/commands.h"
#include "commands/support.h"
#include "io/output_files.h"
#include "output/analysis_sections.h"

namespace oa {

int run(const GradeCommand& command, const Libraries& libs) {
    const int df1 = command.df1, df2 = command.df2;
    const double f = command.ratio;
    if (!std::isfinite(f) || f < 0.0)
        throw InputError(fmt::format("the F ratio is {}; give a finite number of 0 or more (a ratio of two "
                                     "variances)", f));
    if (df1 < 1 || df2 < 1) throw InputError("degrees of freedom count from 1 (999 for infinity)");
    const int grade = libs.evidence(df1, df2, f);
    static const char* const meaning[] = {"not significant at 10 %", "significant at 10 %", "significant at 5 %",
                                          "significant at 1 %"};
    std::string out = fmt::format("{} {}  ({})\n", grade, gradeMark(grade), meaning[grade >= 0 && grade <= 3 ? grade : 0]);
    char keys[3][5] = {"F010", "F005", "F001"};
    const char* names[] = {"10 %", "5 %", "1 %"};
    for (int k = 0; k < 3; ++k) {
        const double c = libs.find(keys[k], df1, df2);
        if (c >= 0.0) out += fmt::format("  F({}, {}) at {:>4}: {}\n", df1, df2, names[k], tableValue(c));
    }
    writeStandardOutput(out);
    return 0;
}

}  // namespace oa
