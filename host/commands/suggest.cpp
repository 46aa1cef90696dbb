// oa suggest: the smallest arrays that fit an experiment file's factors and interactions, and
// how the file's own array (when it names one) fits them.

#include <optional>

#include <fmt/format.h>

#include "commands/commands.h"
#include "commands/support.h"
#include "io/output_files.h"
#include "output/plan_help.h"
#include "plan/suggest.h"

namespace oa {

int run(const SuggestCommand& command, const Libraries& libs) {
    const Experiment e = parseExperiment(readFile(command.experiment), command.experiment);
    const AssignmentRequest request = requestOf(e);
    std::optional<FileArrayFit> own;
    if (!e.array.empty()) {
        const ArrayShape shape = arrayShape(libs, e);
        const auto t = columnInteractions(shape, levelMatrix(libs, e.array, shape));
        own = FileArrayFit{e.array, shape, assignColumns(request, t), whyNotFitting(e, request, t)};
    }
    const auto suggestions = suggestArrays(libs, request);
    if (suggestions.empty())
        throw InputError(fmt::format("{}: no array fits these {} factor(s) and {} interaction(s): {}",
                                     command.experiment, e.factors.size(), e.interactions.size(),
                                     whyNoArrayFits(libs, e, request)));
    writeStandardOutput(suggestReport(e, suggestions, own, command.format));
    return 0;
}

}  // namespace oa
