// A dynamic characteristic's signal factor: its levels M1 ... Mk (numbers, with a unit), the
// ideal function the response should follow, and the noise conditions crossed with the signal
// (a compound noise) or the plain repetitions at each signal level. The results sheet has one
// column per signal x noise combination, signal level by signal level.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace oa {

enum class IdealFunction {
    ZeroPoint,       // y = beta M
    ReferencePoint,  // y - y_s = beta (M - M_s), y_s the mean of the values at the reference level
    Linear,          // y = m + beta (M - mean of the M)
};

const char* idealFunctionName(IdealFunction f);

struct Signal {
    std::string name = "M";
    std::string unit;             // may be empty
    std::vector<double> levels;   // M1 ... Mk, as numbers
    std::vector<std::string> labels;  // as written: "10", "0.5"
    IdealFunction function = IdealFunction::ZeroPoint;
    int reference = -1;  // the reference level's index (reference-point form), else -1
    std::string noiseName;           // the compound noise's name ("noise" when the file gives none)
    std::vector<std::string> noise;  // its conditions; empty without a noise factor
    int repetitions = 1;             // the values per signal level without a noise factor
    std::optional<double> target;    // the target slope, for the two-step recommendation
    long line = 0, targetLine = 0;

    int k() const { return static_cast<int>(levels.size()); }
    // The values at each signal level: the noise conditions, or the repetitions.
    int n() const { return noise.empty() ? repetitions : static_cast<int>(noise.size()); }
    // The degrees of freedom spent on the origin: none for the zero-point form, the reference
    // mean or the overall mean for the other two.
    int origin() const { return function == IdealFunction::ZeroPoint ? 0 : 1; }
};

// The result columns' headings, signal level by signal level and within each the noise
// conditions: "M1=10 N1", "M1=10 N2", ..., or "M1=10" (one value per level), "M1=10 r2"
// (repetitions).
std::vector<std::string> signalHeadings(const Signal& s);

}  // namespace oa
