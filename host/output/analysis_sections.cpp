// The analysis of variance and the prediction as text, laid out from the table model.

#include "output/analysis_sections.h"

#include <fmt/format.h>

#include "output/analysis_tables.h"
#include "output/text_util.h"

namespace oa {

namespace {

// Lays out only the plain half of each note, one per line with a two-space indent; the html half
// is left to other renderings.
std::string notesText(const std::vector<Prose>& notes) {
    std::string out;
    for (const Prose& p : notes) out += "  " + p.plain + "\n";
    return out;
}

std::string poolingText(const AnovaModel& m) {
    // Without a pooling rule there is no section at all, which differs from a rule that found
    // nothing to pool: that one still gets its heading.
    if (m.rule == PoolRule::None || !m.pooling) return {};
    std::string out = m.rule == PoolRule::Half
                          ? "\nPooling by the half rule: the weakest terms until about half of the terms' df are pooled\n"
                          : fmt::format("\nPooling up: the weakest term while its F against the error is below {}\n",
                                        m.threshold);
    if (m.pooling->rows.empty()) out += "  nothing to pool: one term is left\n";
    // Step, Term, df, V, Error V, Error df, F, Decision.
    for (const Row& r : m.pooling->rows) {
        // The cells are read by position, so this must follow the column order that anovaModel
        // gives its pooling table.
        const auto& c = r.cells;
        // An empty Error V cell stands for a step that had no error df yet, so the line says so
        // instead of printing a V without a figure.
        const std::string error = c[4].text.empty() ? std::string("no error df")
                                                    : fmt::format("error V {} with {} df", c[4].text, c[5].text);
        out += fmt::format("  {}. {} (V {}, {} df; {}{}): {}\n", c[0].text, c[1].text, c[3].text, c[2].text, error,
                           c[6].text.empty() ? "" : ", F " + c[6].text, c[7].text);
    }
    return out;
}

// Prints the label and the half width of each interval, skipping the prediction in c[1] because
// predictionText has already printed it. The note with F, V_e and n_e holds for all rows and so
// stands only beside the first; without intervals the note gives the reason.
std::string intervalLines(const PredictionView& m) {
    if (!m.intervals) return "  " + m.intervalNote.plain + "\n";
    std::string out;
    for (std::size_t k = 0; k < m.intervals->rows.size(); ++k) {
        const auto& c = m.intervals->rows[k].cells;
        out += fmt::format("  {}: {}{}\n", c[0].text, c[2].text, k == 0 ? "  (" + m.intervalNote.plain + ")" : "");
    }
    return out;
}

}  // namespace

std::string anovaText(const Experiment& e, const Analysis& a) {
    const AnovaModel m = anovaModel(a);
    std::string out = poolingText(m);
    out += fmt::format("\nAnalysis of variance{}\n", m.errorSources.empty() ? "" : " (error: " + m.errorSources + ")");
    if (m.replicates) out += "  " + m.replicates->plain + "\n";
    out += render(plainTable(m.table), Format::Text, "  ");
    out += notesText(m.notes);
    (void)e;
    return out;
}

std::string predictionText(const Experiment& e, const Analysis& a) {
    const PredictionView m = predictionModel(e, a);
    std::string out = render(plainTable(m.settings), Format::Text, "  ");
    std::string predicted = m.words.predicted;
    // Both wordings from responseWords begin with a small p, so replacing the first letter is
    // enough to open the line.
    predicted[0] = 'P';
    out += fmt::format("\n{} at the best settings: {}{}\n", predicted, m.predicted, m.words.unit);
    // An empty terms table means the model is the grand mean alone, so the prediction equals it.
    if (!m.terms) {
        out += fmt::format("  = {} {}: no term is left in the model\n", m.words.grand, m.grandMean);
    } else {
        out += fmt::format("  = {} {} + the effects of the model's terms at these settings\n", m.words.grand,
                           m.grandMean);
        out += render(plainTable(*m.terms), Format::Text, "    ");
    }
    if (m.modelRule) out += "  " + m.modelRule->plain + "\n";
    out += intervalLines(m);
    if (m.inUnit) out += "\n" + m.inUnit->plain + "\n";
    return out;
}

}  // namespace oa
