// The help as oa shows it.

#include "commands/help_format.h"

#include <filesystem>
#include <sstream>

#include "commands/argument_names.h"
#include "platform_io.h"

namespace oa {

namespace {

// The text broken between words into lines of at most `width` characters.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t lineStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > width) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out += word;
        at = end + 1;
    }
    return out;
}

// Where the guide is: beside an installed oa (<prefix>/bin/oa, <prefix>/share/doc/orvane/oa.md)
// when it is there, and in the sources.
std::string guideNote() {
    namespace fs = std::filesystem;
    const fs::path exe = platform::executablePath();
    std::error_code error;
    const fs::path installed = exe.parent_path().parent_path() / "share" / "doc" / "orvane" / "oa.md";
    if (!exe.empty() && fs::is_regular_file(installed, error))
        return "The guide, " + installed.string() + " (docs/oa.md in the sources), explains the experiment file, "
               "every command and every figure.";
    return "The guide, docs/oa.md in the sources (share/doc/orvane/oa.md where oa is installed), explains the "
           "experiment file, every command and every figure.";
}

}  // namespace

Help::Help() {
    column_width(nameWidth);
    label("Positionals", "Arguments");
}

std::string Help::make_usage(const CLI::App* app, std::string) const {
    if (app->get_parent() == nullptr) return "Usage: oa [--lib-dir FOLDER] COMMAND ...\n";
    return "Usage: " + usage(*app) + "\n";
}

std::string Help::make_option_name(const CLI::Option* o, bool positional) const {
    return positional ? oa::label(o) : o->get_name(false, true);
}

std::string Help::make_option_opts(const CLI::Option* o) const {
    return isPositional(o) || o->get_option_text().empty() ? std::string() : " " + o->get_option_text();
}

std::string Help::make_option_desc(const CLI::Option* o) const {
    return wrapped(o->get_description(), lineWidth - nameWidth);
}

std::string Help::make_subcommand(const CLI::App* sub) const {
    std::stringstream out;
    CLI::detail::format_help(out, sub->get_display_name(true), wrapped(sub->get_description(), lineWidth - nameWidth),
                             nameWidth);
    return out.str();
}

std::string Help::make_description(const CLI::App* app) const {
    const std::string& d = app->get_description();
    return d.empty() ? std::string() : wrapped(d, lineWidth) + "\n";
}

std::string oaHelpFooter() {
    return "Examples:\n  oa init\n  oa suggest experiment.toml\n"
           "  oa plan experiment.toml --template results.csv --replicates 2\n"
           "  oa analyse experiment.toml results.csv --plots plots\n  oa demo\n\n" +
           wrapped(guideNote(), Help::lineWidth) +
           "\nExit codes: 0 success, 2 bad input, 1 internal error. Run oa COMMAND --help for details.";
}

}  // namespace oa
