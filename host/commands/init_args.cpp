// oa init's arguments: the new experiment file and --force.

#include "commands/arguments.h"
#include "commands/command_table.h"

namespace oa {

void defineInit(CommandArguments& command) {
    InitCommand& init = command.values<InitCommand>();
    CLI::App& app = command.command();
    app.add_option("file", init.path, "the new experiment file (default experiment.toml)");
    app.add_flag("--force", init.force, "replace a file that exists (it may hold an experiment)");
    app.footer("Examples:\n  oa init\n  oa init bonding.toml");
}

Command initOptions(const CommandArguments& command) { return command.values<InitCommand>(); }

}  // namespace oa
