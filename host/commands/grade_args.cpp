// oa grade's arguments: the two degrees of freedom and the F ratio.

#include "commands/arguments.h"
#include "commands/command_table.h"

namespace oa {

void defineGrade(CommandArguments& command) {
    GradeCommand& grade = command.values<GradeCommand>();
    CLI::App& app = command.command();
    command.expect(app.add_option("df1", grade.df1, "numerator degrees of freedom")->required(),
                   "give the numerator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    command.expect(app.add_option("df2", grade.df2, "denominator degrees of freedom")->required(),
                   "give the denominator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    command.expect(app.add_option("F", grade.ratio, "the F ratio")->required(), "give the F ratio as a number, like 7.2");
    app.footer("Example:\n  oa grade 1 6 7.2           # 2 **: reaches the 5 % point, not the 1 % point");
}

Command gradeOptions(const CommandArguments& command) { return command.values<GradeCommand>(); }

}  // namespace oa
