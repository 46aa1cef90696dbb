// oa suggest's arguments: the experiment file, --format and the error df the array must leave.

#include "commands/arguments.h"
#include "commands/command_table.h"

namespace oa {

namespace {

struct SuggestTyped {
    SuggestCommand command;
    std::string format;
};

}  // namespace

void defineSuggest(CommandArguments& command) {
    SuggestTyped& typed = command.values<SuggestTyped>();
    CLI::App& app = command.command();
    app.add_option("experiment", typed.command.experiment, "the experiment file (TOML); columns and array may be left out")
        ->required();
    addFormat(command, typed.format, {"text", "json"});
    command.expect(app.add_option("--error-df", typed.command.errorDf,
                                  "the degrees of freedom the array must leave for the error (default 0: the smallest "
                                  "array, which may be saturated)")
                       ->check(CLI::Range(0, 100000))
                       ->option_text("N"),
                   "give a whole number of error degrees of freedom, 0 or more");
    app.footer("Examples:\n  oa suggest experiment.toml\n  oa suggest experiment.toml --error-df 4\n"
               "  oa suggest experiment.toml --format json");
}

Command suggestOptions(const CommandArguments& command) {
    SuggestCommand suggest = command.values<SuggestTyped>().command;
    suggest.format = formatNamed(command.values<SuggestTyped>().format);
    return suggest;
}

}  // namespace oa
