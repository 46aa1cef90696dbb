// oa critical's arguments: the table's key and the two degrees of freedom.

#include "commands/arguments.h"
#include "commands/command_table.h"

namespace oa {

void defineCritical(CommandArguments& command) {
    CriticalCommand& critical = command.values<CriticalCommand>();
    CLI::App& app = command.command();
    app.add_option("key", critical.key, "the table: F001 (1 %), F005 (5 %) or F010 (10 %)")->required();
    command.expect(app.add_option("df1", critical.df1, "numerator degrees of freedom (999 for infinity)")->required(),
                   "give the numerator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    command.expect(app.add_option("df2", critical.df2, "denominator degrees of freedom (999 for infinity)")->required(),
                   "give the denominator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    app.footer("Example:\n  oa critical F005 2 12      # prints the 5 % point of F(2, 12)");
}

Command criticalOptions(const CommandArguments& command) { return command.values<CriticalCommand>(); }

}  // namespace oa
