// oa arrays' arguments: --format alone.

#include "commands/arguments.h"
#include "commands/command_table.h"

namespace oa {

void defineArrays(CommandArguments& command) {
    addFormat(command, command.values<std::string>(), {"text", "csv", "markdown"});
    command.command().footer("Example:\n  oa arrays --format markdown");
}

Command arraysOptions(const CommandArguments& command) {
    ArraysCommand arrays;
    arrays.format = formatNamed(command.values<std::string>());
    return arrays;
}

}  // namespace oa
