// Main-effect and interaction plots as standalone SVG.

#include "output/plots.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "output/text_util.h"

namespace oa {

namespace {

// A y axis shared by every panel: a little room above and below the data.
struct Scale {
    double lo, hi;
    double top, bottom;  // pixel rows
    double y(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
};

Scale scaleFor(double lo, double hi, double top, double bottom) {
    if (!(hi > lo)) {
        lo -= 1.0;
        hi += 1.0;
    }
    const double margin = 0.08 * (hi - lo);
    return {lo - margin, hi + margin, top, bottom};
}

std::string svgOpen(double w, double h, const std::string& title) {
    return fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{:.0f}\" height=\"{:.0f}\" viewBox=\"0 0 {:.0f} {:.0f}\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n<title>{}</title>\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        "<text x=\"{:.0f}\" y=\"22\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">{}</text>\n",
        w, h, w, h, xml(title), w / 2, xml(title));
}

std::string yAxis(const Scale& s, double x, double x2) {
    std::string out;
    for (int k = 0; k <= 4; ++k) {
        const double v = s.lo + (s.hi - s.lo) * k / 4.0;
        const double y = s.y(v);
        out += fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#ddd\"/>\n", x, y, x2, y);
        out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>\n", x - 4, y + 4,
                           fmt::format("{:.4g}", v));
    }
    return out;
}

const char* const colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e"};

std::string safeName(const std::string& s) {
    std::string out;
    for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> plots(const Experiment& e, const Analysis& a) {
    std::vector<std::pair<std::string, std::string>> files;
    const int levels = a.shape.levels;
    const std::string what = isSignalToNoise(e.response) ? "S/N ratio (dB)" : "mean response";

    // Main effects: one panel per factor on a shared scale, the grand mean dashed.
    {
        double lo = a.grandMean, hi = a.grandMean;
        for (const auto& fe : a.effects)
            for (double m : fe.means) lo = std::min(lo, m), hi = std::max(hi, m);
        const double panel = 210, left = 70, top = 50, plotH = 240;
        const double w = left + panel * static_cast<double>(a.effects.size()) + 20, h = top + plotH + 70;
        const Scale s = scaleFor(lo, hi, top, top + plotH);
        std::string svg = svgOpen(w, h, "Main effects: " + what);
        svg += yAxis(s, left, w - 20);
        for (std::size_t i = 0; i < a.effects.size(); ++i) {
            const FactorEffect& fe = a.effects[i];
            const Factor& f = e.factors[static_cast<std::size_t>(fe.factor)];
            const double x0 = left + panel * static_cast<double>(i);
            // Points kept well inside the panel, so neighbouring panels' level labels do not meet.
            auto x = [&](int l) { return x0 + 50 + (panel - 100) * (levels == 1 ? 0.5 : double(l) / (levels - 1)); };
            svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"none\" stroke=\"#999\"/>\n",
                               x0, top, panel, plotH);
            svg += fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#888\" stroke-dasharray=\"4 3\"/>\n",
                               x0, s.y(a.grandMean), x0 + panel, s.y(a.grandMean));
            std::string points;
            for (int l = 0; l < levels; ++l)
                points += fmt::format("{:.1f},{:.1f} ", x(l), s.y(fe.means[static_cast<std::size_t>(l)]));
            svg += fmt::format("<polyline points=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"2\"/>\n", points, colours[0]);
            for (int l = 0; l < levels; ++l) {
                const double m = fe.means[static_cast<std::size_t>(l)];
                svg += fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"4\" fill=\"{}\"><title>{}: {}</title></circle>\n",
                                   x(l), s.y(m), l == fe.best ? colours[1] : colours[0],
                                   xml(f.labels[static_cast<std::size_t>(l)]), fmt::format("{:.4f}", m));
                svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n", x(l),
                                   top + plotH + 18, xml(shortLabel(f.labels[static_cast<std::size_t>(l)])));
            }
            svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-weight=\"bold\">{}</text>\n",
                               x0 + panel / 2, top + plotH + 40, xml(shortLabel(f.name, 26)));
        }
        svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" fill=\"#666\">dashed: grand mean; red: best level</text>\n",
                           left, h - 8);
        files.emplace_back("main_effects.svg", svg + "</svg>\n");
    }

    // Interactions: the mean response over the second factor's levels, a line per level of
    // the first. Parallel lines mean no interaction.
    for (const InteractionTable& it : a.interactions) {
        const Interaction& in = e.interactions[static_cast<std::size_t>(it.interaction)];
        const Factor& f1 = e.factors[static_cast<std::size_t>(in.first)];
        const Factor& f2 = e.factors[static_cast<std::size_t>(in.second)];
        double lo = it.means[0][0], hi = lo;
        for (const auto& row : it.means)
            for (double m : row) lo = std::min(lo, m), hi = std::max(hi, m);
        const double left = 70, top = 50, plotW = 360, plotH = 240, w = left + plotW + 170, h = top + plotH + 70;
        const Scale s = scaleFor(lo, hi, top, top + plotH);
        std::string svg = svgOpen(w, h, "Interaction " + e.interactionName(in) + ": " + what);
        svg += yAxis(s, left, left + plotW);
        svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"none\" stroke=\"#999\"/>\n",
                           left, top, plotW, plotH);
        auto x = [&](int l) { return left + 30 + (plotW - 60) * (levels == 1 ? 0.5 : double(l) / (levels - 1)); };
        for (int l2 = 0; l2 < levels; ++l2)
            svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n", x(l2),
                               top + plotH + 18, xml(shortLabel(f2.labels[static_cast<std::size_t>(l2)])));
        svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-weight=\"bold\">{}</text>\n",
                           left + plotW / 2, top + plotH + 40, xml(f2.name));
        svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" font-weight=\"bold\">{}</text>\n", left + plotW + 15, top + 10,
                           xml(shortLabel(f1.name)));
        for (int l1 = 0; l1 < levels; ++l1) {
            const char* colour = colours[l1 % 5];
            std::string points;
            for (int l2 = 0; l2 < levels; ++l2)
                points += fmt::format("{:.1f},{:.1f} ", x(l2),
                                      s.y(it.means[static_cast<std::size_t>(l1)][static_cast<std::size_t>(l2)]));
            svg += fmt::format("<polyline points=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"2\"/>\n", points, colour);
            for (int l2 = 0; l2 < levels; ++l2) {
                const double m = it.means[static_cast<std::size_t>(l1)][static_cast<std::size_t>(l2)];
                svg += fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"4\" fill=\"{}\"><title>{}, {}: {:.4f}</title></circle>\n",
                                   x(l2), s.y(m), colour, xml(f1.labels[static_cast<std::size_t>(l1)]),
                                   xml(f2.labels[static_cast<std::size_t>(l2)]), m);
            }
            const double ly = top + 30 + 20 * l1;
            svg += fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"{}\" stroke-width=\"2\"/>\n",
                               left + plotW + 15, ly - 4, left + plotW + 40, ly - 4, colour);
            svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\">{}</text>\n", left + plotW + 45, ly,
                               xml(shortLabel(f1.labels[static_cast<std::size_t>(l1)])));
        }
        files.emplace_back(fmt::format("interaction_{}_x_{}.svg", safeName(f1.name), safeName(f2.name)),
                           svg + "</svg>\n");
    }
    return files;
}

}  // namespace oa
