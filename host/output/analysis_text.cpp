// The analysis as text: the response table, the interaction tables, the analysis of
// variance and the best settings with the prediction.

#include "output/analysis_text.h"

#include <fmt/format.h>

#include "output/analysis_sections.h"
#include "output/analysis_tables.h"
#include "output/text_util.h"

namespace oa {

namespace {

std::string responseDescription(const Experiment& e, const Results& r) {
    return fmt::format(fmt::runtime(responseKind(e.response).words.text), runValues(e, r),
                       goalName(maximised(e) ? Goal::Maximize : Goal::Minimize));
}

}  // namespace

std::string analysisText(const Experiment& e, const Results& r, const Analysis& a) {
    std::string out;
    out += fmt::format("Experiment  {}{}\n", e.fileName, e.title.empty() ? "" : ": " + e.title);
    out += fmt::format("Array       {}: {} runs, {} levels, {} columns\n", e.array, a.shape.runs, a.shape.levels,
                       a.shape.columns);
    out += fmt::format("Response    {}\n", responseDescription(e, r));
    if (const std::string missing = missingValues(r); !missing.empty())
        out += fmt::format("Missing     {}: each run's {} is formed from the values it has\n", missing,
                           responseKind(e.response).words.runFigure);
    const ResponseWords words = responseWords(e);
    out += fmt::format("{:<12}{}{}\n", responseKind(e.response).words.grandLine, num(a.grandMean, decimalsFor(a.grandMean)),
                       words.unit);

    // Response table.
    out += "\nResponse table (" + words.atLevel + " at each level)\n";
    out += render(plainTable(responseTableModel(e, a)), Format::Text, "  ");
    for (const Prose& note : dummyLevelNotes(e, a)) out += "  " + note.plain + "\n";

    // Interaction tables.
    for (const InteractionTable& it : a.interactions) {
        const Interaction& in = e.interactions[static_cast<std::size_t>(it.interaction)];
        out += fmt::format("\nInteraction {} ({}; rows {}, columns {})\n", e.interactionName(in), words.atLevel,
                           e.factors[static_cast<std::size_t>(in.first)].name,
                           e.factors[static_cast<std::size_t>(in.second)].name);
        out += render(plainTable(interactionModel(e, it)), Format::Text, "  ");
    }

    // Analysis of variance.
    out += anovaText(e, a);

    // Best settings and prediction.
    const bool maximise = maximised(e);
    out += fmt::format("\nBest settings ({} the {})\n", maximise ? "maximise" : "minimise",
                       responseKind(e.response).words.bestOf);
    out += predictionText(e, a);
    return out;
}

}  // namespace oa
