// The [signal] table of a dynamic characteristic: the signal factor's name, unit and levels,
// the ideal function (with its reference level), the noise conditions crossed with the signal
// or the repetitions, and the target slope.

#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "experiment_reader.h"
#include "text.h"

namespace oa::reading {

namespace {

// A finite number; `label` takes it as written ("10", "0.5").
double number(const Reader& r, const toml::node& node, const std::string& what, std::string* label = nullptr) {
    double v = 0.0;
    if (const auto* i = node.as_integer()) {
        v = static_cast<double>(i->get());
        if (label) *label = std::to_string(i->get());
    } else if (const auto* f = node.as_floating_point()) {
        v = f->get();
        if (label) *label = fmt::format("{}", v);
    } else {
        r.at(node, fmt::format("{} must be a number, such as 10 or 0.5", what));
    }
    if (!std::isfinite(v)) r.at(node, fmt::format("{} must be a finite number", what));
    return v;
}

void readFunction(const Reader& r, const toml::node& n, Signal& s) {
    const std::string v = lower(r.text(n, "the ideal function"));
    if (v == "zero-point proportional" || v == "zero-point") s.function = IdealFunction::ZeroPoint;
    else if (v == "reference-point proportional" || v == "reference-point") s.function = IdealFunction::ReferencePoint;
    else if (v == "linear") s.function = IdealFunction::Linear;
    else
        r.at(n, fmt::format("the ideal function \"{}\" is not known; use \"zero-point proportional\", "
                            "\"reference-point proportional\" or \"linear\"", v));
}

// levels = [...]: two or more numbers, each once, none zero for the zero-point function.
void readSignalLevels(const Reader& r, const toml::node& node, const toml::table& table, Signal& s) {
    const auto* levels = table.get("levels");
    if (levels == nullptr) r.at(node, "the signal has no levels; add  levels = [10, 20, 30]  (the signal values M1 ... Mk)");
    const auto* list = levels->as_array();
    if (list == nullptr) r.at(*levels, "the signal's levels must be a list of numbers in brackets, such as [10, 20, 30]");
    for (const auto& item : *list) {
        std::string label;
        const double v = number(r, item, "a signal level", &label);
        for (std::size_t i = 0; i < s.levels.size(); ++i)
            if (s.levels[i] == v)
                r.at(item, fmt::format("signal level {} is given twice (M{} and M{}); give each signal level once", label,
                                       i + 1, s.levels.size() + 1));
        if (v == 0.0 && s.function == IdealFunction::ZeroPoint)
            r.at(item, fmt::format("signal level M{} is 0; the zero-point proportional function y = beta M passes "
                                   "through the origin by itself, so a zero level tells nothing; remove it, or use "
                                   "function = \"reference-point proportional\" with reference = 0",
                                   s.levels.size() + 1));
        s.levels.push_back(v);
        s.labels.push_back(std::move(label));
    }
    if (s.levels.size() < 2)
        r.at(*levels, fmt::format("the signal has {} level{}; a slope needs two signal levels or more",
                                  s.levels.size(), s.levels.size() == 1 ? "" : "s"));
}

// reference = ...: one of the levels, for the reference-point function only and needed by it.
void readReference(const Reader& r, const toml::node& node, const toml::table& table, Signal& s) {
    if (const auto* n = table.get("reference")) {
        if (s.function != IdealFunction::ReferencePoint)
            r.at(*n, fmt::format("a reference level is for function = \"reference-point proportional\", and this "
                                 "signal's function is \"{}\"; remove reference or change the function",
                                 idealFunctionName(s.function)));
        const double v = number(r, *n, "the reference level");
        for (std::size_t i = 0; i < s.levels.size(); ++i)
            if (s.levels[i] == v) s.reference = static_cast<int>(i);
        if (s.reference < 0)
            r.at(*n, fmt::format("the reference level {} is not one of the signal levels; name one of them", v));
    } else if (s.function == IdealFunction::ReferencePoint) {
        r.at(node, fmt::format("the reference-point proportional function needs its reference level; add  reference = {}  "
                               "(one of the signal levels)", s.labels.front()));
    }
}

// noise = [...] with its noise_name, or else repetitions = N.
void readSignalNoise(const Reader& r, const toml::table& table, Signal& s) {
    if (const auto* n = table.get("noise")) {
        const auto* conditions = n->as_array();
        if (conditions == nullptr)
            r.at(*n, "noise must list the noise conditions crossed with the signal, such as noise = [\"N1\", \"N2\"]");
        std::set<std::string> seen;
        for (const auto& item : *conditions) {
            std::string c = r.text(item, "a noise condition");
            if (!seen.insert(lower(c)).second)
                r.at(item, fmt::format("noise condition \"{}\" is given twice; name each condition once", c));
            s.noise.push_back(std::move(c));
        }
        if (s.noise.size() < 2)
            r.at(*n, "a noise factor needs two conditions or more, such as noise = [\"N1\", \"N2\"]; without one, "
                     "remove noise (repetitions = N gives several values per signal level)");
        s.noiseName = "noise";
        if (const auto* name = table.get("noise_name")) s.noiseName = r.text(*name, "the noise factor's name");
        if (const auto* rep = table.get("repetitions"))
            r.at(*rep, "repetitions is for a signal without noise conditions; with noise = [...] each signal level "
                       "has one value per condition; remove repetitions");
        return;
    }
    if (const auto* name = table.get("noise_name"))
        r.at(*name, "noise_name names the noise factor, and the signal has none; add noise = [\"N1\", \"N2\"] or "
                    "remove noise_name");
    if (const auto* rep = table.get("repetitions")) {
        const auto* i = rep->as_integer();
        if (i == nullptr || i->get() < 1 || i->get() > 1000)
            r.at(*rep, "repetitions must be a whole number from 1 to 1000 (the values at each signal level)");
        s.repetitions = static_cast<int>(i->get());
    }
}

// The error needs a degree of freedom: k n values, less the origin, the slope and the noise
// conditions' slopes.
void checkErrorDf(const Reader& r, const toml::node& node, const Signal& s) {
    const int errorDf = s.k() * s.n() - (s.noise.empty() ? 1 : s.n()) - s.origin();
    if (errorDf < 1)
        r.at(node, fmt::format("{} signal levels x {} value{} leave no degree of freedom for the scatter about the "
                               "{} function; add a signal level{}",
                               s.k(), s.n(), s.n() == 1 ? "" : "s", idealFunctionName(s.function),
                               s.noise.empty() ? " or repetitions = 2" : ""));
}

}  // namespace

Signal readSignal(const toml::node& node, const std::string& fileName) {
    const Reader r{fileName};
    const auto* table = node.as_table();
    if (table == nullptr)
        r.at(node, "signal must be a table: [signal] with name, unit, levels = [...] and function = \"...\"");
    r.onlyKeys(*table, {"name", "unit", "levels", "function", "reference", "noise", "noise_name", "repetitions", "target"},
               "the [signal] table");
    Signal s;
    s.line = lineOf(node);
    if (const auto* n = table->get("name")) s.name = r.text(*n, "the signal's name");
    if (const auto* n = table->get("unit")) s.unit = r.text(*n, "the signal's unit");
    if (const auto* n = table->get("function")) readFunction(r, *n, s);
    readSignalLevels(r, node, *table, s);
    readReference(r, node, *table, s);
    readSignalNoise(r, *table, s);
    checkErrorDf(r, node, s);
    if (const auto* n = table->get("target")) {
        s.targetLine = lineOf(*n);
        s.target = number(r, *n, "the target slope");
        if (!(*s.target > 0.0))
            r.at(*n, "the target slope must be above zero (the sensitivity S measures the slope's size, beta^2); "
                     "give its size, such as target = 2.5");
    }
    return s;
}

}  // namespace oa::reading
