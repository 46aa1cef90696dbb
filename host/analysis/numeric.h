// Sums that keep their digits: a compensated (Neumaier) running sum, the sum of squared
// deviations about the mean by two passes, and the variation between groups of values formed
// from the groups' totals kept to twice the precision of a double.
#pragma once

#include <cmath>
#include <cstddef>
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
    // The sum as two parts whose exact sum is the compensated total.
    double high() const { return sum_; }
    double low() const { return carry_; }
    // Adds a * b exactly: the rounded product and, by a fused multiply-add, what it rounded off.
    void addProduct(double a, double b) {
        const double p = a * b;
        add(p);
        add(std::fma(a, b, -p));
    }
    // Adds a times the sum held in `t`, both of its parts.
    void addMultiple(double a, const CompensatedSum& t) {
        addProduct(a, t.high());
        addProduct(a, t.low());
    }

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

// The variation between groups, sum over groups g of n_g (mean_g - mean)^2, for values[j] in
// group[j] (0 .. groups - 1; an empty group adds nothing). Each group's deviation is formed as
// (N T_g - n_g G) / N from the compensated totals' both parts, so it keeps its digits however
// small it is next to the values; a nil variation comes out at the level of eps^2 times the
// values' squares, not eps.
inline double betweenGroups(const std::vector<double>& values, const std::vector<int>& group, int groups) {
    const auto k = static_cast<std::size_t>(groups);
    std::vector<CompensatedSum> total(k);
    std::vector<double> count(k, 0.0);
    CompensatedSum grand;
    for (std::size_t j = 0; j < values.size(); ++j) {
        const auto g = static_cast<std::size_t>(group[j]);
        total[g].add(values[j]);
        count[g] += 1.0;
        grand.add(values[j]);
    }
    const auto n = static_cast<double>(values.size());
    CompensatedSum s;
    for (std::size_t g = 0; g < k; ++g) {
        if (count[g] == 0.0) continue;
        CompensatedSum d;  // N T_g - n_g G
        d.addMultiple(n, total[g]);
        d.addMultiple(-count[g], grand);
        const double dev = d.value() / n;  // T_g - n_g G / N
        s.add(dev * dev / count[g]);
    }
    return s.value();
}

}  // namespace oa
