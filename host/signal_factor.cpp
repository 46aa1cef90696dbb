// A dynamic characteristic's signal factor: the ideal function's name and the result columns'
// headings (experiment_read_signal.cpp reads the [signal] table).

#include "signal_factor.h"

#include <fmt/format.h>

namespace oa {

// Turns a parsed [signal] node into a checked Signal, and gives the names and column headings that
// describe one. parseSignal reads every value through a SignalReader, which ends the parse at the
// first bad value with a message carrying the file name and the line of the node at fault. Its
// steps depend on each other: the function is known before the levels are judged, the levels
// before the reference, and the level and value counts before the degrees of freedom.
// signalHeadings relies on the labels stored beside the levels.
const char* idealFunctionName(IdealFunction f) {
    switch (f) {
        case IdealFunction::ZeroPoint: return "zero-point proportional";
        case IdealFunction::ReferencePoint: return "reference-point proportional";
        case IdealFunction::Linear: return "linear";
    }
    // The switch has no default, so a compiler can warn when a new enumerator lacks a case; this
    // return serves a value outside the named ones.
    return "zero-point proportional";
}

// Levels vary slowest and conditions or repetitions fastest: levels 10 and 20 with noise N1 and N2
// give "M1=10 N1", "M1=10 N2", "M2=20 N1", "M2=20 N2". Noise conditions take precedence over
// repetitions, and a single repetition gets no "r1" suffix.
std::vector<std::string> signalHeadings(const Signal& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.k(); ++i) {
        const std::string level = fmt::format("M{}={}", i + 1, s.labels[static_cast<std::size_t>(i)]);
        if (!s.noise.empty())
            for (const std::string& n : s.noise) out.push_back(level + " " + n);
        else if (s.repetitions == 1)
            out.push_back(level);
        else
            for (int r = 1; r <= s.repetitions; ++r) out.push_back(fmt::format("{} r{}", level, r));
    }
    return out;
}

}  // namespace oa
