// Text, CSV, Markdown, JSON and SVG renderings of plans and analyses.

#include "report.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

namespace oa {

namespace {

// Display width: UTF-8 code points, not bytes.
std::size_t width(const std::string& s) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
    // characters: "é" is two bytes but counts as 1. Padding by size() would push accented cells
    // out of line.
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Text wider than w is returned whole, not cut. The comparison also keeps w - n from wrapping
// round, since both are unsigned.
std::string pad(const std::string& s, std::size_t w, bool right) {
    const std::size_t n = width(s);
    const std::string fill(n < w ? w - n : 0, ' ');
    return right ? fill + s : s + fill;
}

// A bare | would end the cell early and shift the rest of the row.
std::string markdownCell(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

std::string num(double v, int decimals = 4) {
    if (v == 0.0) v = 0.0;  // no "-0.0000"
    std::string s = fmt::format("{:.{}f}", v, decimals);
    // A small negative value turns into zero only when rounded: -0.00001 gives "-0.0000", which
    // holds nothing but '-', '0' and '.', so the sign is dropped. "-0.5000" keeps its sign because
    // of the 5.
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

// Three names give "A, B and C", two give "A and B", one stands alone, and an empty list gives an
// empty string.
std::string joinNames(const std::vector<std::string>& names, const std::string& last = "and") {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " " + last + " " : ", ";
        out += names[i];
    }
    return out;
}

// Fits both element text and double-quoted attributes. Because the input is read once, character
// by character, the & of an inserted entity is not escaped again.
std::string xml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The S/N responses are described as maximised whatever e.goal says; the goal is named only for
// the plain mean. analysisText and analysisJson follow the same rule and must stay in step with
// it.
std::string responseDescription(const Experiment& e, const Results& r) {
    const std::string reps = fmt::format("{} replicate{} ({})", r.replicates.size(),
                                         r.replicates.size() == 1 ? "" : "s", joinNames(r.replicates));
    switch (e.response) {
        case Response::Mean:
            return fmt::format("mean of {}; goal: {}", reps, goalName(e.goal));
        case Response::LargerTheBetter:
            return fmt::format("S/N larger-the-better, -10 log10(mean(1/y^2)) in dB, of {}; maximised", reps);
        case Response::SmallerTheBetter:
            return fmt::format("S/N smaller-the-better, -10 log10(mean(y^2)) in dB, of {}; maximised", reps);
        case Response::NominalTheBest:
            return fmt::format("S/N nominal-the-best, 10 log10(mean^2/s^2) in dB, of {}; maximised", reps);
    }
    return {};
}

}  // namespace

// CSV and Markdown write the cells that a row has. The text layout goes by the header instead:
// short rows are filled with blanks and cells beyond the header are dropped. The indent is used by
// the text layout only.
std::string render(const Table& t, Format format, const std::string& indent) {
    std::string out;
    const std::size_t n = t.header.size();
    // t.right may be shorter than the header; columns past its end are aligned to the left.
    auto isRight = [&](std::size_t k) { return k < t.right.size() && t.right[k]; };
    if (format == Format::Csv) {
        auto line = [&](const std::vector<std::string>& cells) {
            for (std::size_t k = 0; k < cells.size(); ++k) out += (k ? "," : "") + csvCell(cells[k]);
            out += "\n";
        };
        line(t.header);
        for (const auto& row : t.rows) line(row);
        return out;
    }
    if (format == Format::Markdown) {
        auto line = [&](const std::vector<std::string>& cells) {
            out += "|";
            for (const auto& c : cells) out += " " + markdownCell(c) + " |";
            out += "\n";
        };
        line(t.header);
        out += "|";
        // A colon after the dashes is Markdown's mark for a right-aligned column.
        for (std::size_t k = 0; k < n; ++k) out += isRight(k) ? "---:|" : "---|";
        out += "\n";
        for (const auto& row : t.rows) line(row);
        return out;
    }
    // The widths need a pass of their own: the first line cannot be padded until the widest cell
    // of each column is known.
    std::vector<std::size_t> w(n, 0);
    for (std::size_t k = 0; k < n; ++k) w[k] = width(t.header[k]);
    for (const auto& row : t.rows)
        for (std::size_t k = 0; k < n && k < row.size(); ++k) w[k] = std::max(w[k], width(row[k]));
    auto line = [&](const std::vector<std::string>& cells) {
        std::string s = indent;
        for (std::size_t k = 0; k < n; ++k) {
            if (k) s += "  ";
            s += pad(k < cells.size() ? cells[k] : "", w[k], isRight(k));
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        out += s + "\n";
    };
    line(t.header);
    for (const auto& row : t.rows) line(row);
    return out;
}

// The two vectors run in parallel: shapes[i] describes titles[i], so shapes must be at least as
// long as titles.
std::string arraysReport(const std::vector<std::string>& titles, const std::vector<ArrayShape>& shapes,
                         Format format) {
    Table t{{"Array", "Runs", "Levels", "Columns"}, {}, {false, true, true, true}};
    for (std::size_t i = 0; i < titles.size(); ++i)
        t.rows.push_back({titles[i], std::to_string(shapes[i].runs), std::to_string(shapes[i].levels),
                          std::to_string(shapes[i].columns)});
    return render(t, format);
}

// plan.rows[j] must hold one cell per factor in the order of e.factors, as nothing else ties cells
// to headings. CSV is the bare table, Markdown adds one line above it, and only the text form goes
// on to list the interactions.
std::string planReport(const Experiment& e, const ArrayShape& shape, const PlanTable& plan, Format format) {
    Table t;
    t.header.push_back("Run");
    t.right.push_back(true);
    for (const Factor& f : e.factors) {
        // CSV headings are the plain factor names, as in resultsTemplate. The other formats add
        // the array column, so a factor "Speed" in column 3 becomes "Speed [3]".
        t.header.push_back(format == Format::Csv ? f.name : fmt::format("{} [{}]", f.name, f.column));
        t.right.push_back(false);
    }
    for (std::size_t j = 0; j < plan.rows.size(); ++j) {
        std::vector<std::string> row{std::to_string(j + 1)};
        row.insert(row.end(), plan.rows[j].begin(), plan.rows[j].end());
        t.rows.push_back(std::move(row));
    }
    if (format == Format::Csv) return render(t, format);
    std::string out;
    if (format == Format::Markdown) {
        out += fmt::format("**{}**: {} runs, {} factors in columns of {} (column in brackets)\n\n",
                           e.title.empty() ? e.fileName : e.title, shape.runs, e.factors.size(), e.array);
        return out + render(t, format);
    }
    if (!e.title.empty()) out += e.title + "\n";
    out += fmt::format("Plan: {}, {} runs, {} factors (column in brackets)\n\n", e.array, shape.runs,
                       e.factors.size());
    out += render(t, format);
    if (!e.interactions.empty()) {
        out += "\nInteractions studied:\n";
        for (const Interaction& in : e.interactions) {
            // An empty column list is a valid state with its own wording, so the interaction is
            // listed either way.
            std::vector<std::string> cols;
            for (int c : in.columns) cols.push_back(std::to_string(c));
            out += fmt::format("  {}{}\n", e.interactionName(in),
                               cols.empty() ? " (no column named: it stays in the error term)"
                                            : fmt::format(" in column {}", joinNames(cols)));
        }
    }
    return out;
}

// Gives the plan as a CSV with room for the measurements. Two factors and replicates = 2 give the
// header run, the two factor names, y1 and y2; with 0 there are no y columns.
std::string resultsTemplate(const Experiment& e, const PlanTable& plan, int replicates) {
    Table t;
    t.header.push_back("run");
    for (const Factor& f : e.factors) t.header.push_back(f.name);
    for (int r = 1; r <= replicates; ++r) t.header.push_back(fmt::format("y{}", r));
    for (std::size_t j = 0; j < plan.rows.size(); ++j) {
        std::vector<std::string> row{std::to_string(j + 1)};
        row.insert(row.end(), plan.rows[j].begin(), plan.rows[j].end());
        // The row has 1 + factors cells so far. Growing it to the header's length adds the empty y
        // cells; without this the CSV rows would have fewer fields than the header.
        row.resize(t.header.size());
        t.rows.push_back(std::move(row));
    }
    return render(t, Format::Csv);
}

// Lays out figures that the Analysis already holds and works out no statistics itself. The effects
// and interaction tables refer to factors and interactions by index, so e must be the experiment
// that a was computed from.
std::string analysisText(const Experiment& e, const Results& r, const Analysis& a) {
    const int levels = a.shape.levels;
    std::string out;
    out += fmt::format("Experiment  {}{}\n", e.fileName, e.title.empty() ? "" : ": " + e.title);
    out += fmt::format("Array       {}: {} runs, {} levels, {} columns\n", e.array, a.shape.runs, levels,
                       a.shape.columns);
    out += fmt::format("Response    {}\n", responseDescription(e, r));
    out += fmt::format("Grand mean  {}\n", num(a.grandMean));

    // Response table.
    out += "\nResponse table (mean response at each level)\n";
    Table t{{"Factor", "Col"}, {}, {false, true}};
    // The header gets one column per array level while each row below adds one cell per mean.
    // fe.means must therefore have as many entries as the array has levels, or Delta and Rank
    // would land under the wrong headings.
    for (int l = 1; l <= levels; ++l) t.header.push_back(fmt::format("Level {}", l));
    t.header.insert(t.header.end(), {"Delta", "Rank"});
    // The first two alignments are kept; the entries added for the levels, Delta and Rank are
    // right-aligned.
    t.right.resize(t.header.size(), true);
    for (const FactorEffect& fe : a.effects) {
        // The factor is found through fe.factor, not through the position in a.effects, so the
        // effects may come in a different order from the factors.
        const Factor& f = e.factors[static_cast<std::size_t>(fe.factor)];
        std::vector<std::string> row{f.name, std::to_string(f.column)};
        for (double m : fe.means) row.push_back(num(m));
        row.push_back(num(fe.delta));
        row.push_back(std::to_string(fe.rank));
        t.rows.push_back(std::move(row));
    }
    out += render(t, Format::Text, "  ");

    // Interaction tables.
    for (const InteractionTable& it : a.interactions) {
        const Interaction& in = e.interactions[static_cast<std::size_t>(it.interaction)];
        const Factor& f1 = e.factors[static_cast<std::size_t>(in.first)];
        const Factor& f2 = e.factors[static_cast<std::size_t>(in.second)];
        out += fmt::format("\nInteraction {} (mean response; rows {}, columns {})\n", e.interactionName(in),
                           f1.name, f2.name);
        Table x{{f1.name + " \\ " + f2.name}, {}, {false}};
        for (const auto& label : f2.labels) x.header.push_back(label);
        x.right.resize(x.header.size(), true);
        // The means are indexed by the first factor's level, then the second's, and must form a
        // square of levels by levels. f1 needs a label for each of those levels as well.
        for (int l1 = 0; l1 < levels; ++l1) {
            std::vector<std::string> row{f1.labels[static_cast<std::size_t>(l1)]};
            for (int l2 = 0; l2 < levels; ++l2)
                row.push_back(num(it.means[static_cast<std::size_t>(l1)][static_cast<std::size_t>(l2)]));
            x.rows.push_back(std::move(row));
        }
        out += render(x, Format::Text, "  ");
    }

    // Analysis of variance.
    std::vector<std::string> errorParts;
    // The heading tells what the error term is made of: unused columns first, then pooled terms.
    // Free columns 5 and 6 with a pooled C read "error: free columns 5 and 6 and pooled C".
    if (!a.freeColumns.empty()) {
        std::vector<std::string> cols;
        for (int c : a.freeColumns) cols.push_back(std::to_string(c));
        errorParts.push_back(fmt::format("free column{} {}", cols.size() == 1 ? "" : "s", joinNames(cols)));
    }
    std::vector<std::string> pooled;
    for (const auto& row : a.anova)
        if (row.pooled) pooled.push_back(row.source);
    if (!pooled.empty()) errorParts.push_back("pooled " + joinNames(pooled));
    out += fmt::format("\nAnalysis of variance{}\n",
                       errorParts.empty() ? "" : " (error: " + joinNames(errorParts) + ")");
    Table v{{"Source", "df", "S", "V", "F", "Sig", "rho %"}, {}, {false, true, true, true, true, false, true}};
    for (const AnovaRow& row : a.anova) {
        // Pooled terms stay in the table with their own figures and are only marked. F is left
        // blank where the row has none.
        v.rows.push_back({row.source + (row.pooled ? " (pooled)" : ""), std::to_string(row.df), num(row.s),
                          num(row.v), row.f ? num(*row.f, 2) : "", gradeMark(row.grade),
                          num(row.contribution, 1)});
    }
    // Without an error term the table goes straight from the sources to the total.
    if (a.error)
        v.rows.push_back({"Error", std::to_string(a.error->df), num(a.error->s), num(a.error->v), "", "",
                          num(a.error->contribution, 1)});
    // With a total S of zero there is nothing to take shares of, so the cell stays blank instead
    // of claiming 100 %.
    v.rows.push_back({"Total", std::to_string(a.totalDf), num(a.totalS), "", "", "", a.totalS > 0 ? "100.0" : ""});
    out += render(v, Format::Text, "  ");
    // A note from the analysis takes the place of the legend for the marks and rho.
    if (!a.note.empty()) out += "  Note: " + a.note + ".\n";
    else out += "  Sig: * reaches the 10 % critical F, ** 5 %, *** 1 %; rho: share of the total S.\n";

    // Best settings and prediction.
    const bool maximise = isSignalToNoise(e.response) || e.goal == Goal::Maximize;
    out += fmt::format("\nBest settings ({} the {})\n", maximise ? "maximise" : "minimise",
                       isSignalToNoise(e.response) ? "S/N ratio" : "mean response");
    Table b{{"Factor", "Level", "Label", "Mean"}, {}, {false, true, false, true}};
    for (const FactorEffect& fe : a.effects) {
        const Factor& f = e.factors[static_cast<std::size_t>(fe.factor)];
        // Indexing the ANOVA rows by factor number relies on the factors coming first there, in
        // the order of e.factors. If that order changed, the wrong settings would be marked as
        // pooled.
        const bool isPooled = a.anova[static_cast<std::size_t>(fe.factor)].pooled;
        // fe.best counts from 0 because it indexes labels and means; readers see levels counted
        // from 1.
        b.rows.push_back({f.name + (isPooled ? " (pooled)" : ""), std::to_string(fe.best + 1),
                          f.labels[static_cast<std::size_t>(fe.best)],
                          num(fe.means[static_cast<std::size_t>(fe.best)])});
    }
    out += render(b, Format::Text, "  ");
    const std::vector<std::string>& from = a.predictedFrom;
    out += fmt::format("\nPredicted response at the best settings: {}\n", num(a.prediction));
    // The names come from a.predictedFrom, not from the table above, so this line shows which of
    // the listed settings really enter the prediction.
    out += fmt::format("  = grand mean {} + the best-level effects of {}\n", num(a.grandMean),
                       from.empty() ? "no factor" : joinNames(from));
    return out;
}

// The analysis for other programs: figures are stored as doubles without the rounding of num, and
// ordered_json keeps the keys in the order set here. An empty title or note leaves its key out,
// whereas a missing error term or F is written as null.
nlohmann::ordered_json analysisJson(const Experiment& e, const Results& r, const Analysis& a) {
    using json = nlohmann::ordered_json;
    json j;
    j["experiment"] = e.fileName;
    j["results"] = r.fileName;
    if (!e.title.empty()) j["title"] = e.title;
    j["array"] = {{"title", e.array}, {"runs", a.shape.runs}, {"levels", a.shape.levels}, {"columns", a.shape.columns}};
    j["response"] = responseName(e.response);
    j["goal"] = isSignalToNoise(e.response) ? "maximize" : goalName(e.goal);
    j["replicates"] = r.replicates;
    json runs = json::array();
    // a.response[k] belongs to the measurements in r.values[k], so it needs at least as many
    // entries. Runs are numbered from 1, as in the plan.
    for (std::size_t k = 0; k < r.values.size(); ++k)
        runs.push_back({{"run", k + 1}, {"values", r.values[k]}, {"response", a.response[k]}});
    j["runs"] = runs;
    j["grandMean"] = a.grandMean;

    json effects = json::array();
    for (const FactorEffect& fe : a.effects) {
        const Factor& f = e.factors[static_cast<std::size_t>(fe.factor)];
        json lv = json::array();
        // Labels are matched to means by position, so f.labels must be at least as long as
        // fe.means.
        for (std::size_t l = 0; l < fe.means.size(); ++l) lv.push_back({{"label", f.labels[l]}, {"mean", fe.means[l]}});
        effects.push_back({{"factor", f.name}, {"column", f.column}, {"levels", lv}, {"delta", fe.delta},
                           {"rank", fe.rank},
                           {"best", {{"level", fe.best + 1}, {"label", f.labels[static_cast<std::size_t>(fe.best)]}}}});
    }
    j["responseTable"] = effects;

    json inter = json::array();
    for (const InteractionTable& it : a.interactions) {
        const Interaction& in = e.interactions[static_cast<std::size_t>(it.interaction)];
        // Nested braces become a JSON object only when each element is a pair that starts with a
        // string. The two bare factor names therefore come out as an array, and the outer list as
        // an object.
        inter.push_back({{"factors", {e.factors[static_cast<std::size_t>(in.first)].name,
                                      e.factors[static_cast<std::size_t>(in.second)].name}},
                         {"columns", in.columns},
                         {"means", it.means}});
    }
    j["interactions"] = inter;

    auto row = [](const AnovaRow& x) {
        json o = {{"source", x.source}, {"df", x.df}, {"S", x.s}, {"V", x.v}, {"contribution", x.contribution}};
        // The key is present even without a value, so a reader finds the same fields in each row.
        // Both branches are wrapped in json because ?: needs one common type.
        o["F"] = x.f ? json(*x.f) : json(nullptr);
        o["grade"] = x.grade;
        o["mark"] = gradeMark(x.grade);
        o["pooled"] = x.pooled;
        return o;
    };
    json rows = json::array();
    for (const AnovaRow& x : a.anova) rows.push_back(row(x));
    json anova = {{"rows", rows}, {"total", {{"df", a.totalDf}, {"S", a.totalS}}}, {"freeColumns", a.freeColumns}};
    // Set by key afterwards, because it is either an object or null and the braces above cannot
    // choose between them.
    if (a.error) {
        anova["error"] = {{"df", a.error->df}, {"S", a.error->s}, {"V", a.error->v},
                          {"contribution", a.error->contribution}};
    } else {
        anova["error"] = nullptr;
    }
    if (!a.note.empty()) anova["note"] = a.note;
    j["anova"] = anova;

    j["prediction"] = {{"value", a.prediction}, {"terms", a.predictedFrom}};
    return j;
}

namespace {

// A y axis shared by every panel: a little room above and below the data.
struct Scale {
    // y() divides by hi - lo, so the two must differ; scaleFor widens equal bounds for that
    // reason.
    double lo, hi;
    double top, bottom;  // pixel rows
    // SVG rows grow downwards, so larger values get smaller rows. With lo 0, hi 10, top 50 and
    // bottom 290, the value 10 lands on row 50, 5 on 170 and 0 on 290.
    double y(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
};

Scale scaleFor(double lo, double hi, double top, double bottom) {
    // Equal bounds, as when the means are all the same, are spread by 1 each way. For 5 and 5 that
    // gives 4 and 6, and the 8 % margin then makes 3.84 and 6.16.
    if (!(hi > lo)) {
        lo -= 1.0;
        hi += 1.0;
    }
    const double margin = 0.08 * (hi - lo);
    return {lo - margin, hi + margin, top, bottom};
}

// Leaves the svg element open: plots adds the drawing and then the closing tag. The title is used
// twice, as the document's title and as the visible heading, and is escaped both times.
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
        // Five lines at equal steps, both ends included. The bounds carry the margin from
        // scaleFor, so these values need not be round and are shown to four significant digits.
        const double v = s.lo + (s.hi - s.lo) * k / 4.0;
        const double y = s.y(v);
        out += fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#ddd\"/>\n", x, y, x2, y);
        // The text ends 4 pixels left of the axis, and its baseline sits 4 pixels below the line
        // so that the digits look centred on it.
        out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>\n", x - 4, y + 4,
                           fmt::format("{:.4g}", v));
    }
    return out;
}

// The limit counts characters, not bytes, and includes the ellipsis: with the default of 14, a
// label of 20 characters becomes its first 13 and "…".
std::string shortLabel(const std::string& s, std::size_t limit = 14) {
    if (width(s) <= limit) return s;
    std::string out;
    std::size_t n = 0;
    for (char c : s) {
        // n rises only at the first byte of a character, and the loop stops before the first one
        // too many. The remaining bytes of the last kept character still pass, so no character is
        // cut in half, which would leave invalid UTF-8 in the SVG.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++n > limit - 1) break;
        out += c;
    }
    return out + "…";
}

// The interaction plots go through all five, one per line. The main effects use the first for the
// curve and the second for the best level, which their legend calls red, so changing that entry
// means changing the legend.
const char* const colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e"};

// Keeps separators, spaces and quotes in a factor name out of the file name: "Feed rate" becomes
// "Feed_rate". It works byte by byte, and the cast is needed because isalnum is undefined for
// negative values other than EOF.
std::string safeName(const std::string& s) {
    std::string out;
    for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

}  // namespace

// Returns pairs of file name and SVG text and writes nothing to disk. The main effects come first,
// then one picture for each interaction table.
std::vector<std::pair<std::string, std::string>> plots(const Experiment& e, const Analysis& a) {
    std::vector<std::pair<std::string, std::string>> files;
    const int levels = a.shape.levels;
    const std::string what = isSignalToNoise(e.response) ? "S/N ratio (dB)" : "mean response";

    // Main effects: one panel per factor on a shared scale, the grand mean dashed.
    {
        // Starting from the grand mean makes sure that the dashed line lies within the scale.
        double lo = a.grandMean, hi = a.grandMean;
        for (const auto& fe : a.effects)
            for (double m : fe.means) lo = std::min(lo, m), hi = std::max(hi, m);
        const double panel = 210, left = 70, top = 50, plotH = 240;
        // The picture widens with the factors: three give 70 + 3 * 210 + 20 = 720 pixels. The 70
        // pixels below the panels hold the level labels, the factor names and the legend.
        const double w = left + panel * static_cast<double>(a.effects.size()) + 20, h = top + plotH + 70;
        const Scale s = scaleFor(lo, hi, top, top + plotH);
        std::string svg = svgOpen(w, h, "Main effects: " + what);
        svg += yAxis(s, left, w - 20);
        for (std::size_t i = 0; i < a.effects.size(); ++i) {
            const FactorEffect& fe = a.effects[i];
            const Factor& f = e.factors[static_cast<std::size_t>(fe.factor)];
            // With three levels the points lie 50, 105 and 160 pixels into the 210 pixel panel. A
            // single level would divide zero by zero, so it is put in the middle, at 105.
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
            // Drawn before the circles, because SVG paints later elements over earlier ones.
            svg += fmt::format("<polyline points=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"2\"/>\n", points, colours[0]);
            for (int l = 0; l < levels; ++l) {
                const double m = fe.means[static_cast<std::size_t>(l)];
                // The circle's title, which viewers show on hovering, carries the full label,
                // since the one under the axis may be shortened.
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
        // The range starts from the first mean, so the table needs at least one row and one
        // column. The grand mean is not drawn here and does not widen the scale.
        double lo = it.means[0][0], hi = lo;
        for (const auto& row : it.means)
            for (double m : row) lo = std::min(lo, m), hi = std::max(hi, m);
        // The 170 pixels to the right of the plot are for the legend, which makes the picture 600
        // by 360 whatever the number of levels.
        const double left = 70, top = 50, plotW = 360, plotH = 240, w = left + plotW + 170, h = top + plotH + 70;
        const Scale s = scaleFor(lo, hi, top, top + plotH);
        std::string svg = svgOpen(w, h, "Interaction " + e.interactionName(in) + ": " + what);
        svg += yAxis(s, left, left + plotW);
        svg += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"none\" stroke=\"#999\"/>\n",
                           left, top, plotW, plotH);
        // The points keep 30 pixels away from the frame: three levels lie at 100, 250 and 400, and
        // a single one at 250.
        auto x = [&](int l) { return left + 30 + (plotW - 60) * (levels == 1 ? 0.5 : double(l) / (levels - 1)); };
        for (int l2 = 0; l2 < levels; ++l2)
            svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n", x(l2),
                               top + plotH + 18, xml(shortLabel(f2.labels[static_cast<std::size_t>(l2)])));
        svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-weight=\"bold\">{}</text>\n",
                           left + plotW / 2, top + plotH + 40, xml(f2.name));
        svg += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" font-weight=\"bold\">{}</text>\n", left + plotW + 15, top + 10,
                           xml(shortLabel(f1.name)));
        for (int l1 = 0; l1 < levels; ++l1) {
            // From the sixth level on the colours repeat, and with them the legend samples.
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
            // Legend rows follow at 80, 100, 120 and so on, below the factor name at 60. The
            // sample line is raised by 4 pixels to run through the middle of its text.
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

// The text goes to a temporary file that is then renamed, so a failed write leaves an existing
// target as it was. Failures are reported as InputError with the path in front.
void writeFile(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // A bare file name has no parent; "." then names the current folder, for the temporary file as
    // well as in the message.
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device rd;
    // Lying in the target's own folder keeps the rename within one file system as a rule, which it
    // needs to work in one step. The process number and a random number keep two writers of the
    // same target from using one temporary file.
    const fs::path temp = dir / fmt::format(".{}.{}-{:x}.tmp", target.filename().string(), getpid(), rd());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw InputError(fmt::format("{}: cannot write here; check that the folder {} exists and is writable",
                                               path, dir.string()));
        out << text;
        // The stream buffers its output, so an error such as a full disk may show only now;
        // testing before the flush could miss it.
        out.flush();
        if (!out) {
            // A failed removal is ignored so that the message still tells of the write error,
            // which is the one the user can act on.
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw InputError(fmt::format("{}: writing failed (disk full?); nothing was written", path));
        }
    }
    std::error_code error;
    // The stream was closed at the end of the block above, so the temporary file is complete. A
    // file already at the target is replaced.
    fs::rename(temp, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw InputError(fmt::format("{}: cannot put the file in place ({}); nothing was written", path, error.message()));
    }
}

}  // namespace oa
