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
    const std::string reps = runValues(e, r);
    switch (e.response) {
        case Response::Mean:
            return fmt::format("mean of {}; goal: {}", reps, goalName(maximised(e) ? Goal::Maximize : Goal::Minimize));
        case Response::LargerTheBetter:
            return fmt::format("S/N larger-the-better, -10 log10(mean(1/y^2)) in dB, of {}; maximised", reps);
        case Response::SmallerTheBetter:
            return fmt::format("S/N smaller-the-better, -10 log10(mean(y^2)) in dB, of {}; maximised", reps);
        case Response::NominalTheBest:
            return fmt::format("S/N nominal-the-best, 10 log10(mean^2/s^2) in dB, of {}; maximised", reps);
        case Response::DynamicSn:
            return fmt::format("dynamic S/N, 10 log10(((S_beta - V_e)/r)/V_N) in dB, of {}; maximised", reps);
        case Response::Sensitivity:
            return fmt::format("sensitivity S, 10 log10((S_beta - V_e)/r) in dB, of {}", reps);
    }
    return {};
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
                           isSignalToNoise(e.response) ? "S/N ratio" : "mean");
    const ResponseWords words = responseWords(e);
    if (isSignalToNoise(e.response))
        out += fmt::format("Mean S/N    {} dB\n", num(a.grandMean, decimalsFor(a.grandMean)));
    else
        out += fmt::format("Grand mean  {}\n", num(a.grandMean, decimalsFor(a.grandMean)));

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
                       isSignalToNoise(e.response) ? "S/N ratio" : e.response == Response::Sensitivity ? "sensitivity" : "mean response");
    out += predictionText(e, a);
    return out;
}

}  // namespace oa
