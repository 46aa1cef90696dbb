// How the command line names its arguments to the user.

#include "commands/argument_names.h"

#include <cctype>

namespace oa {

bool isPositional(const CLI::Option* o) { return o->get_lnames().empty() && o->get_snames().empty(); }

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string label(const CLI::Option* o) {
    return isPositional(o) ? upper(o->get_name(true)) : o->get_name();
}

std::string usage(const CLI::App& command) {
    std::string out = "oa " + command.get_name();
    bool options = false;
    for (const CLI::Option* o : command.get_options()) {
        if (isPositional(o)) out += o->get_required() ? " " + label(o) : " [" + label(o) + "]";
        else if (o->get_name() != "--help") options = true;
    }
    return options ? out + " [options]" : out;
}

std::vector<std::string> optionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* o : command.get_options())
        if (!isPositional(o) && o->get_name() != "--help") names.push_back(o->get_name());
    return names;
}

std::vector<std::string> commandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

}  // namespace oa
