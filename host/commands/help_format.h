// The help as oa shows it: the arguments by what they are (EXPERIMENT, --format FORMAT), not by
// the parser's types; the usage line as the complaints show it; descriptions wrapped to fit a
// terminal.
#pragma once

#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

namespace oa {

class Help : public CLI::Formatter {
public:
    static constexpr std::size_t nameWidth = 28, lineWidth = 100;

    Help();
    std::string make_usage(const CLI::App* app, std::string) const override;
    std::string make_option_name(const CLI::Option* o, bool positional) const override;
    std::string make_option_opts(const CLI::Option* o) const override;
    std::string make_option_desc(const CLI::Option* o) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_description(const CLI::App* app) const override;
};

// The end of oa --help: examples, where the guide is, the exit codes.
std::string oaHelpFooter();

}  // namespace oa
