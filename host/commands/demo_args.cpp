// oa demo takes no arguments.

#include "commands/arguments.h"
#include "commands/command_table.h"

namespace oa {

void defineDemo(CommandArguments& command) { command.command().footer("Example:\n  oa demo"); }

Command demoOptions(const CommandArguments&) { return DemoCommand{}; }

}  // namespace oa
