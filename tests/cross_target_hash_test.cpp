// Every export over one fixed set of inputs, with every output byte folded into one hash:
// the libraries give bit-identical results on every target (x86-64 and 32-bit x86 Linux,
// 64-bit Windows), so every target's build must arrive at the same committed value.
//
// The inputs come from a generator defined here, not from <random>'s distributions, whose
// output is left to each standard library: a 64-bit xorshift whose words are turned into
// doubles by exact integer-to-double conversion and power-of-two scaling.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "halvex_fixture.h"
#include "orvane_fixture.h"

namespace {

// The value every target must produce. When a library's results change on purpose, run the
// suite natively and take the new value from the failure message.
constexpr std::uint64_t expectedHash = 0x192a36de76e34baf;

// FNV-1a, 64 bits, over values laid out little-endian whatever the target's byte order.
class Hash {
public:
    void byte(std::uint8_t b) { value_ = (value_ ^ b) * 0x100000001b3ULL; }
    void word(std::uint64_t w, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    void integer(std::int32_t v) { word(static_cast<std::uint32_t>(v), 4); }
    void flag(bool v) { byte(v ? 1 : 0); }
    void real(double v) { word(std::bit_cast<std::uint64_t>(v), 8); }
    void reals(const std::vector<double>& v) {
        for (double d : v) real(d);
    }
    void text(const char* s) {
        for (; *s != 0; ++s) byte(static_cast<std::uint8_t>(*s));
        byte(0);
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// xorshift64 (13, 7, 17).
class Generator {
public:
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // 0 .. n - 1 (the slight bias of the remainder does not matter here).
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // A finite double: a signed 53-bit integer, converted exactly, times 2^-82 .. 2^-22, so
    // results range over about 2^-30 .. 2^30 with full-width mantissas.
    double real() {
        const std::int64_t mantissa = static_cast<std::int64_t>(next() >> 11) - (std::int64_t{1} << 52);
        return std::ldexp(static_cast<double>(mantissa), below(61) - 82);
    }

private:
    std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
};

// The outputs of each export go into a hash of their own as well as into the total, so a
// mismatch names the export that differs.
struct Hashes {
    std::map<std::string, Hash> part;
    Hash total;
    template <class F>
    void add(const std::string& name, F&& fold) {
        fold(part[name]);
        fold(total);
    }
};

void designExports(Hashes& h, Generator& g) {
    Orvane& o = Orvane::instance();
    o.finalize();
    o.initialize();

    char* titles[orvane::tableCount] = {};
    const int count = o.listTableTitle(titles);
    h.add("listTableTitle", [&](Hash& x) {
        x.integer(count);
        for (const char* t : titles) x.text(t);
    });

    for (const char* name : allTitles) {
        auto title = text(name);
        int columns = 0, levels = 0, runs = 0;
        const bool known = o.getProperty(title.data(), columns, levels, runs);
        h.add("getProperty", [&](Hash& x) {
            x.flag(known);
            x.integer(columns), x.integer(levels), x.integer(runs);
        });
        const int* cells = o.getTable(title.data());
        h.add("getTable", [&](Hash& x) {
            for (int i = 0; i < runs * columns; ++i) x.integer(cells[i]);
        });

        // Plans: every column once in reverse order, then two factors on random columns (the
        // same one possibly twice). The plan is hashed as indices into the factor grid.
        for (int n : {columns, 2}) {
            std::vector<std::string> texts;
            for (int i = 0; i < n; ++i)
                texts.push_back(std::to_string(n == columns ? columns - i : 1 + g.below(columns)));
            for (int i = 0; i < n; ++i) texts.push_back("F" + std::to_string(i));
            for (int l = 1; l <= levels; ++l)
                for (int i = 0; i < n; ++i) texts.push_back("F" + std::to_string(i) + "L" + std::to_string(l));
            std::vector<std::vector<char>> storage;
            for (const auto& t : texts) storage.push_back(text(t));
            std::vector<char*> grid;
            std::map<const char*, int> index;
            for (auto& s : storage) index[s.data()] = static_cast<int>(grid.size()), grid.push_back(s.data());
            std::vector<char*> plan(static_cast<size_t>(n) * (runs + 2), nullptr);
            const bool laid = o.getPlanTable(title.data(), n, grid.data(), plan.data());
            h.add("getPlanTable", [&](Hash& x) {
                x.flag(laid);
                for (char* p : plan) x.integer(p == nullptr ? -1 : index.at(p));
            });
        }

        for (int trial = 0; trial < 4; ++trial) {
            std::vector<double> y(runs);
            for (double& v : y) v = g.real();

            std::vector<double> average(static_cast<size_t>(levels) * columns, 0.0);
            if (trial % 2 == 1)
                for (double& v : average) v = g.real();  // the output is added into
            const bool averaged = o.getAverage(title.data(), y.data(), average.data());
            h.add("getAverage", [&](Hash& x) { x.flag(averaged), x.reals(average); });

            std::vector<double> variation(columns);
            const bool varied = o.getSValue(title.data(), y.data(), variation.data());
            h.add("getSValue", [&](Hash& x) { x.flag(varied), x.reals(variation); });

            // Every ordered pair of columns on the first trial, a few random pairs after it.
            std::vector<std::pair<int, int>> pairs;
            if (trial == 0) {
                for (int c1 = 0; c1 < columns; ++c1)
                    for (int c2 = 0; c2 < columns; ++c2)
                        if (c1 != c2) pairs.emplace_back(c1, c2);
            } else {
                for (int k = 0; k < 3; ++k) {
                    // Two statements: the order of two draws in one argument list is unspecified.
                    const int c2 = g.below(columns);
                    const int c1 = g.below(columns);
                    pairs.emplace_back(c1, c2);
                }
            }
            for (auto [c1, c2] : pairs) {
                std::vector<double> pair(static_cast<size_t>(levels) * levels, trial % 2 == 1 ? g.real() : 0.0);
                const int cellsOut = o.getInteractValue(title.data(), c1, c2, y.data(), pair.data());
                h.add("getInteractValue", [&](Hash& x) { x.integer(cellsOut), x.reals(pair); });
            }
        }
    }
    o.finalize();
    o.initialize();
}

void analyseExports(Hashes& h) {
    Halvex& a = Halvex::instance();
    a.finalize();
    a.initialize();

    // Degrees of freedom on the grids, between them, beyond them and outside every range.
    const int df1s[] = {-1, 0, 1, 2, 3, 5, 7, 10, 11, 12, 13, 15, 17, 19, 21, 25, 27, 33, 37, 42,
                        47, 55, 70, 90, 99, 100, 150, 200, 350, 500, 750, 998, 999, 1000, 5000};
    const int df2s[] = {-1, 0, 1, 2, 4, 6, 9, 10, 11, 16, 19, 20, 21, 23, 29, 30, 31, 33, 39, 41,
                        45, 49, 55, 70, 90, 112, 137, 175, 250, 400, 750, 998, 999, 1000, 1001, 5000};
    const double inf = std::numeric_limits<double>::infinity();
    for (const char* key : {"F001", "F005", "F010", "F002", "f005", ""})
        for (int df1 : df1s)
            for (int df2 : df2s) {
                const double value = a.find(key, df1, df2);
                h.add("find", [&](Hash& x) { x.real(value); });
            }
    for (int df1 : df1s)
        for (int df2 : df2s) {
            // On, just below and just above each critical value, and the ratios between.
            std::vector<double> ratios = {0.0, -1.0, 0.5, 1.0, 2.0, 3.5, 7.0, 20.0, 1e6, inf, -inf,
                                          std::numeric_limits<double>::quiet_NaN()};
            for (const char* key : {"F010", "F005", "F001"}) {
                const double c = a.find(key, df1, df2);
                ratios.insert(ratios.end(), {c, std::nextafter(c, 0.0), std::nextafter(c, inf)});
            }
            for (double ratio : ratios) {
                const int grade = a.evidence(df1, df2, ratio);
                h.add("evidence", [&](Hash& x) { x.integer(grade); });
            }
        }
    a.finalize();
    a.initialize();
}

std::string hex(std::uint64_t v) {
    char buffer[19];
    std::snprintf(buffer, sizeof buffer, "0x%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

TEST(CrossTarget, EveryExportOverFixedInputsHashesToTheCommittedValue) {
    ASSERT_TRUE(Orvane::instance().library.loaded());
    ASSERT_TRUE(Halvex::instance().library.loaded());
    Hashes h;
    Generator g;
    designExports(h, g);
    analyseExports(h);

    std::string parts;
    for (const auto& [name, hash] : h.part) parts += "\n  " + name + " " + hex(hash.value());
    EXPECT_EQ(hex(h.total.value()), hex(expectedHash)) << "per export:" << parts;
}

}  // namespace
