// oa interactions' arguments: the array's title and --format.

#include "commands/arguments.h"
#include "commands/command_table.h"

namespace oa {

namespace {

struct InteractionsTyped {
    InteractionsCommand command;
    std::string format;
};

}  // namespace

void defineInteractions(CommandArguments& command) {
    InteractionsTyped& typed = command.values<InteractionsTyped>();
    CLI::App& app = command.command();
    app.add_option("array", typed.command.array, "the array title, as oa arrays lists it")->required();
    addFormat(command, typed.format, {"text", "json"});
    app.footer("Examples:\n  oa interactions L8_2_7\n  oa interactions L27_3_13 --format json");
}

Command interactionsOptions(const CommandArguments& command) {
    InteractionsCommand interactions = command.values<InteractionsTyped>().command;
    interactions.format = formatNamed(command.values<InteractionsTyped>().format);
    return interactions;
}

}  // namespace oa
