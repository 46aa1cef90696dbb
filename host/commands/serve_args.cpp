// oa serve's arguments: the folder files are opened from and saved to, --no-browser and --port.

#include "commands/arguments.h"
#include "commands/command_table.h"

namespace oa {

void defineServe(CommandArguments& command) {
    ServeCommand& serve = command.values<ServeCommand>();
    CLI::App& app = command.command();
    app.add_option("folder", serve.folder, "the folder files are opened from and saved to (default: the current "
                                           "folder)");
    app.add_flag("--no-browser", serve.noBrowser, "only print the address; do not open a browser");
    command.expect(app.add_option("--port", serve.port, "the port on 127.0.0.1 (default 0: a free one)")->option_text("N"),
                   "give a port number from 0 to 65535");
    app.footer("Examples:\n  oa serve\n  oa serve experiments --no-browser --port 8080");
}

Command serveOptions(const CommandArguments& command) { return command.values<ServeCommand>(); }

}  // namespace oa
