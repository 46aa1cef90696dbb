// The SVG plots: main effects on one shared scale and one plot per interaction, drawn to
// read in black and white (markers and dash patterns carry the distinctions, colour only helps).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/noise.h"
#include "analysis/two_step.h"

namespace oa {

struct Plot {
    std::string file;     // a file name for the folder of plots: main_effects.svg, interaction_A_x_B.svg
    std::string caption;  // one sentence saying what the plot shows, for a report's figure caption
    std::string svg;      // a standalone SVG document (it also works inlined into HTML)
};

// Levels to mark in place of the analysis's own best ones: the two-step recommendation's on
// the mean's plot, with the goal the subtitle names ("the target 12") and what the marker
// stands for ("recommended level").
struct PlotMarks {
    std::vector<int> levels;  // per factor, from 0
    std::string goal, marker;
};

// The main-effects plot, then one plot per interaction table.
std::vector<Plot> plotList(const Experiment& e, const Analysis& a, const PlotMarks* marks = nullptr);

// Per noise factor, the control factor that damps it most against it: the mean result under
// each noise level, a line per control level.
std::vector<Plot> controlNoisePlots(const Experiment& e, const NoiseAnalysis& noise);

// The two-step recommendation's adjustment: the predicted mean at each level of the adjustment
// factor against the target; none without an adjustment factor.
std::optional<Plot> twoStepPlot(const std::vector<ResponseAnalysis>& responses, const TwoStep& ts);

// (file name, SVG text) of plotList, for writing into a folder.
std::vector<std::pair<std::string, std::string>> plots(const Experiment& e, const Analysis& a);

// What the response axis measures: "Mean lap-shear strength (MPa)", "S/N ratio (dB)". The
// quantity and its unit come from the experiment title when it ends in a unit in brackets
// ("Bracket bonding: lap-shear strength (MPa)").
std::string responseAxisTitle(const Experiment& e);

// The measured quantity named by the title ("lap-shear strength (MPa)"), or "" when the
// experiment has no title.
std::string responseQuantity(const Experiment& e);

}  // namespace oa
