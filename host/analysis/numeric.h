// Sums that keep their digits: a compensated (Neumaier) running sum, and the sum of squared
// deviations about the mean by two passes.
#pragma once

#include <cmath>
#include <vector>

namespace oa {

// Neumaier's variant of Kahan summation: the low-order part lost by each addition is carried
// separately and added back at the end.
class CompensatedSum {
public:
    void add(double x) {
        const double t = sum_ + x;
        carry_ += std::abs(sum_) >= std::abs(x) ? (sum_ - t) + x : (x - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + carry_; }

private:
    double sum_ = 0.0, carry_ = 0.0;
};

inline double compensatedSum(const std::vector<double>& v) {
    CompensatedSum s;
    for (double x : v) s.add(x);
    return s.value();
}

inline double mean(const std::vector<double>& v) {
    return v.empty() ? 0.0 : compensatedSum(v) / static_cast<double>(v.size());
}

// Sum of squared deviations from the mean: the mean first, then the squares of the
// deviations, both passes compensated.
inline double sumOfSquares(const std::vector<double>& v) {
    const double m = mean(v);
    CompensatedSum s;
    for (double x : v) s.add((x - m) * (x - m));
    return s.value();
}

}  // namespace oa
