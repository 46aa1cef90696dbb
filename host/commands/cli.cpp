// The parse of a command line: oa's own options, a subcommand per row of the command table with
// its arguments registered, the parse, and the typed command turned into its options by its row.

#include "commands/cli.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <memory>
#include <stdexcept>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "commands/argument_names.h"
#include "commands/arguments.h"
#include "commands/help_format.h"
#include "commands/usage_problem.h"
#include "input_error.h"

namespace oa {

namespace {

// oa's own options (--lib-dir, --help, --version) and its help.
void defineOa(CLI::App& app, std::string& libDir) {
    app.formatter(std::make_shared<Help>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.require_subcommand(1);
#ifndef OA_VERSION
#define OA_VERSION "(built without a version)"
#endif
    app.set_version_flag("--version", std::string("oa ") + OA_VERSION, "print the version and exit");
    app.fallthrough();
    app.add_option("--lib-dir", libDir, "the folder holding liborvane.so and libhalvex.so (default: lib/orvane "
                                        "beside an installed oa, else beside the program and its parent folder)")
        ->option_text("FOLDER");
    app.footer(oaHelpFooter());
}

// An empty name typed for a file, folder or array (oa plan ""): refused before anything reads
// it, so that no message names an empty file.
void refuseEmptyNames(const CLI::App& app) {
    for (const CLI::App* command : app.get_subcommands())
        for (const CLI::Option* o : command->get_options())
            for (const std::string& typed : isPositional(o) ? o->results() : std::vector<std::string>{})
                if (typed.empty()) {
                    const std::string& d = o->get_description();
                    throw InputError(Location::input(fmt::format("{} {} \"\"", command->get_name(), label(o))),
                                     fmt::format("the name is empty; give {}",
                                                 d.substr(0, std::min(d.find(':'), d.find(" (default")))));
                }
}

// The options of the command typed, by the row that registered its subcommand.
Command typedCommand(const CLI::App& app, std::span<const CommandRow> table,
                     const std::deque<CommandArguments>& commands) {
    const std::vector<CLI::App*> typed = app.get_subcommands();
    if (typed.size() != 1) throw std::logic_error(fmt::format("{} commands parsed, not one", typed.size()));
    for (std::size_t i = 0; i < table.size(); ++i)
        if (&commands[i].command() == typed.front()) {
            if (table[i].options == nullptr)
                throw std::logic_error(fmt::format("the command {} has no options() in its row", table[i].name));
            return table[i].options(commands[i]);
        }
    throw std::logic_error(fmt::format("the command {} has no row in the command table", typed.front()->get_name()));
}

}  // namespace

std::variant<CommandLine, int> parseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                                std::ostream& err, std::span<const CommandRow> table) {
    CLI::App app{"oa: plan and evaluate orthogonal-array experiments.", "oa"};
    CommandLine line;
    defineOa(app, line.libDir);
    Expectations expectations;
    std::deque<CommandArguments> commands;  // one per row, in place: the options are bound into them
    for (const CommandRow& row : table) {
        CLI::App* command = app.add_subcommand(std::string(row.name), std::string(row.help));
        command->group(std::string(row.group));
        row.define(commands.emplace_back(*command, expectations));
    }

    try {
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::ParseError& e) {
        // Help and the version are printed on `out`, exit 0.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e, out, err);
        err << "oa: " << usageProblem(app, e, args, expectations) << "\n";
        return 2;
    }
    refuseEmptyNames(app);
    line.command = typedCommand(app, table, commands);
    return line;
}

std::variant<CommandLine, int> parseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                                std::ostream& err) {
    return parseCommandLine(args, out, err, commandTable());
}

}  // namespace oa
