#include "analysis/response_kinds.h"

#include <cmath>

#include <fmt/format.h>

#include "input_error.h"
#include "text.h"

namespace oa {

namespace {

// The formulas: sums stored after each addition, runs in the order given, squares as products.

double meanOf(const std::vector<double>& y, const RunPlace&) {
    double sum = 0.0;
    for (double v : y) sum += v;
    return sum / static_cast<double>(y.size());
}

double largerTheBetter(const std::vector<double>& y, const RunPlace&) {
    double sum = 0.0;
    for (double v : y) sum += 1.0 / (v * v);
    return -10.0 * std::log10(sum / static_cast<double>(y.size()));
}

double smallerTheBetter(const std::vector<double>& y, const RunPlace& at) {
    double sum = 0.0;
    for (double v : y) sum += v * v;
    if (sum == 0.0)
        fail({at.file, at.line}, fmt::format("{}: every result is 0, so the smaller-the-better ratio is infinite; "
                                             "check the values", at.where));
    return -10.0 * std::log10(sum / static_cast<double>(y.size()));
}

double nominalTheBest(const std::vector<double>& y, const RunPlace& at) {
    const double n = static_cast<double>(y.size());
    double sum = 0.0;
    for (double v : y) sum += v;
    const double mean = sum / n;
    double ss = 0.0;
    for (double v : y) ss += (v - mean) * (v - mean);
    const double variance = ss / (n - 1.0);
    if (!(variance > 0.0))
        fail({at.file, at.line}, fmt::format("{}: the replicates are all equal, so s^2 = 0 and the "
                                             "nominal-the-best ratio is infinite; check the values", at.where));
    return 10.0 * std::log10(mean * mean / variance);
}

// The words every S/N ratio of one row of values shares but its descriptions and subtitle.
ResponseWording ratioWords(const char* text, const char* html, const char* plotRatio) {
    return {text, html, "S/N ratio", "S/N (dB)", "S/N ratio", "mean S/N ratio in dB", "mean S/N ratio",
            "predicted S/N ratio", " dB", "predicted S/N ratio (dB)", "mean S/N ratio", "S/N ratio (dB)", "signal-to-noise ratios",
            "signal-to-noise ratio", plotRatio, "S/N ratio", "S/N ratio (dB)"};
}

const std::vector<ResponseKind>& table() {
    static const std::vector<ResponseKind> kinds{
        {Response::Mean, "mean", {}, "mean", true, false, Aim::FileGoal, Aim::FileGoal, true, false, true, 1, false,
         meanOf,
         {"mean of {}; goal: {}", "the mean of {} per run; goal: {}", "mean", "Mean", "mean response", "mean response",
          "grand mean", "predicted response", "", "predicted mean", "mean", "mean response", "results", "mean", "", "", ""}},
        {Response::LargerTheBetter, "larger-the-better", {}, "larger-the-better (S/N)", true, true, Aim::Maximise,
         Aim::Maximise, false, true, false, 1, true, largerTheBetter,
         ratioWords("S/N larger-the-better, -10 log10(mean(1/y^2)) in dB, of {}; maximised",
                    "S/N ratio, larger-the-better: \u221210 log<sub>10</sub>(mean(1/y<sup>2</sup>)) in dB, of {}; "
                    "maximised",
                    "larger-the-better S/N")},
        {Response::SmallerTheBetter, "smaller-the-better", {}, "smaller-the-better (S/N)", true, true, Aim::Maximise,
         Aim::Minimise, false, true, false, 1, false, smallerTheBetter,
         ratioWords("S/N smaller-the-better, -10 log10(mean(y^2)) in dB, of {}; maximised",
                    "S/N ratio, smaller-the-better: \u221210 log<sub>10</sub>(mean(y<sup>2</sup>)) in dB, of {}; "
                    "maximised",
                    "smaller-the-better S/N")},
        {Response::NominalTheBest, "nominal-the-best", {"nominal"}, "nominal-the-best (S/N)", true, true,
         Aim::Maximise, Aim::Target, false, true, false, 2, true, nominalTheBest,
         ratioWords("S/N nominal-the-best, 10 log10(mean^2/s^2) in dB, of {}; maximised",
                    "S/N ratio, nominal-the-best: 10 log<sub>10</sub>(mean<sup>2</sup>/s<sup>2</sup>) in dB, of {}; "
                    "maximised",
                    "nominal-the-best S/N")},
        {Response::DynamicSn, "dynamic S/N", {"dynamic"}, "", false, true, Aim::Maximise, Aim::FileGoal, false,
         false, false, 1, false, nullptr,
         ratioWords("dynamic S/N, 10 log10(((S_beta - V_e)/r)/V_N) in dB, of {}; maximised",
                    "dynamic S/N ratio &eta; = 10 log<sub>10</sub>(((S<sub>&beta;</sub> &minus; V<sub>e</sub>)/r)/"
                    "V<sub>N</sub>) in dB, of {}; maximised",
                    "dynamic S/N")},
        {Response::Sensitivity, "sensitivity", {}, "", false, false, Aim::FileGoal, Aim::FileGoal, false, false, true,
         1, false, nullptr,
         {"sensitivity S, 10 log10((S_beta - V_e)/r) in dB, of {}",
          "sensitivity S = 10 log<sub>10</sub>((S<sub>&beta;</sub> &minus; V<sub>e</sub>)/r) in dB, of {}", "mean",
          "Mean", "sensitivity", "mean response", "grand mean", "predicted response", "", "predicted mean", "mean",
          "mean response", "signal-to-noise ratios", "signal-to-noise ratio", "", "", "Sensitivity S (dB)"}},
    };
    return kinds;
}

std::string cardinal(std::size_t n) {
    static const char* const words[] = {"no", "one", "two", "three", "four", "five"};
    return n < 6 ? words[n] : std::to_string(n);
}
std::string ordinal(std::size_t n) {
    static const char* const words[] = {"", "first", "second", "third", "fourth", "fifth"};
    return n < 6 ? words[n] : fmt::format("{}th", n);
}

}  // namespace

const std::vector<ResponseKind>& responseKinds() { return table(); }

const ResponseKind& responseKind(Response response) {
    for (const ResponseKind& k : table())
        if (k.response == response) return k;
    return table().front();
}

const ResponseKind* responseKindNamed(std::string_view name) {
    const std::string v = lower(trim(std::string(name)));
    for (const ResponseKind& k : table()) {
        if (v == lower(k.name)) return &k;
        for (const char* alias : k.aliases)
            if (v == alias) return &k;
    }
    return nullptr;
}

const char* responseName(Response response) { return responseKind(response).name; }

std::string fileResponseNames() {
    std::vector<std::string> names;
    for (const ResponseKind& k : table())
        if (k.fromFile) names.push_back(fmt::format("\"{}\"", k.name));
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return out;
}

std::string tooFewValues(const ResponseKind& kind, const std::string& where, std::size_t count) {
    return fmt::format("{}: {} needs at least {} values per run, and this run has {}; fill in another", where,
                       kind.name, cardinal(kind.minValues), count);
}

std::string tooFewReplicates(const ResponseKind& kind) {
    return fmt::format("{} needs at least {} replicates per run; add a {} result column (y{})", kind.name,
                       cardinal(kind.minValues), ordinal(kind.minValues), kind.minValues);
}

double runResponse(Response response, const std::vector<double>& y, const std::string& file, long line,
                   const std::string& where) {
    const ResponseKind& kind = responseKind(response);
    if (kind.formula == nullptr)
        fail({file, line}, fmt::format("{}: the {} is formed from a run's values at every signal level, by the "
                                       "analysis of a [signal] study, not from one row of values here",
                                       where, kind.name));
    if (kind.positive)
        for (double v : y)
            if (!(v > 0.0))
                fail({file, line}, fmt::format("{}: {} needs results above zero, found {}; correct the value or use "
                                               "response = \"mean\"", where, kind.name, v));
    // A run the readers hand on has one value at least; a kind may need more.
    if (kind.minValues > 1 && y.size() < kind.minValues) fail({file, line}, tooFewValues(kind, where, y.size()));
    const double value = kind.formula(y, RunPlace{file, line, where});
    if (!std::isfinite(value))
        fail({file, line}, fmt::format("{}: the {} of these results overflows; rescale the results", where,
                                       kind.words.overflows));
    return value;
}

}  // namespace oa
