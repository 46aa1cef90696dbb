// oa init: a commented experiment file to start from. It plans and suggests as written; the
// blocks left commented out (pooling, an interaction, an outer array) plan too once their
// # marks are removed.

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "commands/commands.h"
#include "io/output_files.h"

namespace oa {

namespace {

// The file after its opening lines, which name the file in the commands to run next.
constexpr const char* starterBody = R"toml(
title = "Bracket bonding: lap-shear strength (MPa)"

# The orthogonal array (oa arrays lists them). Delete this line and oa suggest proposes the
# smallest arrays that fit the factors and interactions below.
array = "L8_2_7"

# What is analysed in each run: "mean" (of the run's results), or a signal-to-noise ratio:
# "larger-the-better", "smaller-the-better" or "nominal-the-best".
response = "mean"
# For the mean: "maximize" or "minimize" (signal-to-noise ratios are always maximised).
goal = "maximize"

# Factors expected to matter little: their variation joins the error term.
# pool = ["Clamp pressure"]

# One [[factors]] table per factor: its name and one label per level of the array (two in
# L8_2_7). Without  column = N  oa chooses the columns and prints them with the plan.
[[factors]]
name = "Cure temperature"
levels = ["120 C", "150 C"]

[[factors]]
name = "Cure time"
levels = ["60 min", "90 min"]

[[factors]]
name = "Clamp pressure"
levels = ["0.2 MPa", "0.5 MPa"]

# An interaction to study: remove the # marks, and oa keeps its column free of the factors. (When
# the factors have columns of your own, add  columns = [...]; oa interactions L8_2_7 shows which.)
# [[interactions]]
# factors = ["Cure temperature", "Cure time"]

# Noise conditions to carry out every run under (an outer array): remove the # marks. The
# results sheet then has one column per outer run, and a signal-to-noise response (above)
# tells which settings resist the noise.
# [outer]
# array = "L4_2_3"
#
# [[outer.factors]]
# name = "Room humidity"
# levels = ["30 %", "80 %"]
#
# [[outer.factors]]
# name = "Adhesive age"
# levels = ["fresh", "3 months"]
)toml";

// The opening lines: what to do with the file, the commands to run next and what each gives.
std::string opening(const std::string& path) {
    // A name with a blank is quoted, so the commands can be copied as they are.
    const std::string name = path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
    const std::string commands[] = {"oa suggest " + name, "oa plan " + name + " --template results.csv",
                                    "oa analyse " + name + " results.csv"};
    const char* gives[] = {"the arrays that fit, with their columns", "the runs, and the sheet to type results into",
                           "the analysis, once the results are in"};
    std::size_t width = 0;
    for (const std::string& c : commands) width = std::max(width, c.size());
    std::string out = "# An experiment file to start from. Change the title, the factors and their levels, then\n";
    for (std::size_t i = 0; i < 3; ++i) out += fmt::format("#   {:<{}}   {}\n", commands[i], width, gives[i]);
    return out + "# The guide, oa.md (docs/ in the sources, share/doc/orvane/ where oa is installed),\n"
                 "# describes every key.\n";
}

}  // namespace

int run(const InitCommand& command, const Libraries&) {
    OutputSet files;
    files.add({command.path, "the experiment file", Existing::Refuse, command.force, {}, "FILE", "experiment.toml",
               "the file exists and may hold an experiment; give another name (oa init FILE), or add --force to "
               "replace it"});
    files.write({opening(command.path) + starterBody});
    writeStandardOutput(fmt::format("experiment file written to {}; edit it, then run  oa plan {}\n", command.path,
                                    command.path));
    return 0;
}

}  // namespace oa
