// ftable_gen: writes analyse/ftables.cpp, the tables of upper critical values
// of the F distribution at alpha = 0.01, 0.05 and 0.10.
//
// Usage: ftable_gen OUTPUT.cpp
//
// Each value is the x with P(F(df1, df2) > x) = alpha, computed in 50-digit
// binary floating point and rounded to three significant digits; a value lying
// exactly on a rounding half goes up.  A degree of freedom of 999 stands for
// infinity:
//   df2 infinite:  chi-square upper alpha point with df1 dof, divided by df1;
//   df1 infinite:  df2 divided by the chi-square lower alpha point with df2 dof;
//   both infinite: 1.
// A handful of entries carry a listed value one unit of the third digit away
// from the rounded one (kListed below).
//
// The output defines the tables as constants and, after them, the lookup index
// of each table, which the compiler builds from them (analyse/ftable_index.h).
//
// Before writing anything the generator checks every value against the
// distribution (the rounded value's two rounding halves must bracket the
// quantile), the listed values, the grid layout and the orderings between and
// within the tables.  Any failure is reported and nothing is written.  Points
// within 1e-9 relative of a rounding half are reported on stderr with the way
// they were decided.

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Real = boost::multiprecision::cpp_bin_float_50;

constexpr int kInf = 999;  // degree-of-freedom value standing for infinity

// Distance (relative) below which a value counts as exactly on a rounding
// half, and below which a near-half value is reported.
const Real kTieTolerance("1e-30");
const Real kReportTolerance("1e-9");
// How closely the upper tail at a value on a half must reproduce alpha.
const Real kTailTolerance("1e-25");

// A three-significant-digit decimal: value = m * 10^(e - 2), 100 <= m <= 999.
struct Decimal {
    int m = 0;
    int e = 0;
};

std::int64_t pow10i(int k) {
    std::int64_t p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}

Real pow10r(int k) {
    Real p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}

// value * 10^k for integer k, with a single rounding.
Real scale10(const Real& v, int k) { return k >= 0 ? v * pow10r(k) : v / pow10r(-k); }

// Value in hundredths; every tabled value is at least 1, so e >= 0.
std::int64_t hundredths(const Decimal& d) { return d.m * pow10i(d.e); }

std::string toText(const Decimal& d) {
    char buf[64];
    if (d.e >= 2) {
        std::snprintf(buf, sizeof buf, "%lld.0", static_cast<long long>(d.m * pow10i(d.e - 2)));
    } else if (d.e == 1) {
        std::snprintf(buf, sizeof buf, "%d.%d", d.m / 10, d.m % 10);
    } else if (d.e == 0) {
        std::snprintf(buf, sizeof buf, "%d.%02d", d.m / 100, d.m % 100);
    } else {
        std::snprintf(buf, sizeof buf, "%de%d", d.m, d.e - 2);
    }
    return buf;
}

std::string realText(const Real& x, int digits = 30) {
    std::ostringstream os;
    os.precision(digits);
    os << x;
    return os.str();
}

std::string sciText(const Real& x) {
    std::ostringstream os;
    os.precision(2);
    os << std::scientific << x;
    return os.str();
}

// Parses a listed value such as "5630", "98.5" or "2.00" into a Decimal.
bool parseDecimal(const std::string& s, Decimal& out) {
    std::int64_t n = 0;
    int k = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (char c : s) {
        if (c == '.') {
            if (seenPoint) return false;
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (n > 1000000000) return false;
            n = n * 10 + (c - '0');
            if (seenPoint) --k;
            seenDigit = true;
        } else {
            return false;
        }
    }
    if (!seenDigit || n == 0) return false;
    while (n >= 1000 && n % 10 == 0) {
        n /= 10;
        ++k;
    }
    if (n >= 1000) return false;  // more than three significant digits
    while (n < 100) {
        n *= 10;
        --k;
    }
    out.m = static_cast<int>(n);
    out.e = k + 2;
    return true;
}

// ---------------------------------------------------------------------------
// The distribution.

// P(F(df1, df2) > x), with 999 standing for an infinite degree of freedom.
Real upperTail(int df1, int df2, const Real& x) {
    using boost::math::cdf;
    using boost::math::complement;
    if (df1 == kInf && df2 == kInf) return x < 1 ? Real(1) : Real(0);
    if (df2 == kInf) {
        boost::math::chi_squared_distribution<Real> chi(df1);
        return cdf(complement(chi, x * df1));
    }
    if (df1 == kInf) {
        boost::math::chi_squared_distribution<Real> chi(df2);
        return cdf(chi, Real(df2) / x);
    }
    boost::math::fisher_f_distribution<Real> f(df1, df2);
    return cdf(complement(f, x));
}

// The x with P(F(df1, df2) > x) = alpha.
Real upperPoint(int df1, int df2, const Real& alpha) {
    using boost::math::complement;
    using boost::math::quantile;
    if (df1 == kInf && df2 == kInf) return Real(1);
    if (df2 == kInf) {
        boost::math::chi_squared_distribution<Real> chi(df1);
        return quantile(complement(chi, alpha)) / df1;
    }
    if (df1 == kInf) {
        boost::math::chi_squared_distribution<Real> chi(df2);
        return Real(df2) / quantile(chi, alpha);
    }
    boost::math::fisher_f_distribution<Real> f(df1, df2);
    return quantile(complement(f, alpha));
}

// ---------------------------------------------------------------------------
// Rounding to three significant digits.

struct Rounding {
    Decimal value;
    Real half;             // the rounding half nearest to x
    Real relToHalf;        // (x - half) / half
    bool onHalf = false;   // |relToHalf| < kTieTolerance, taken up
};

Rounding roundThree(const Real& x) {
    using boost::multiprecision::floor;
    using boost::multiprecision::log10;
    int e = static_cast<int>(floor(log10(x)));
    Real y = scale10(x, 2 - e);
    while (y >= 1000) {
        ++e;
        y = scale10(x, 2 - e);
    }
    while (y < 100) {
        --e;
        y = scale10(x, 2 - e);
    }
    const Real whole = floor(y);
    const Real halfScaled = whole + Real(1) / 2;
    Rounding r;
    r.relToHalf = (y - halfScaled) / halfScaled;
    r.half = scale10(halfScaled, e - 2);
    r.onHalf = abs(r.relToHalf) < kTieTolerance;
    int m = static_cast<int>(whole);
    if (r.onHalf || r.relToHalf > 0) ++m;
    if (m == 1000) {
        m = 100;
        ++e;
    }
    r.value = {m, e};
    return r;
}

// The interval of x that rounds to d: [lower half, upper half].  Below a
// mantissa of 100 the lower half lies in the previous decade (99.95).
std::pair<Real, Real> roundingInterval(const Decimal& d) {
    const Real lo = d.m == 100 ? scale10(Real(1999), d.e - 3) / 2 : scale10(Real(2 * d.m - 1), d.e - 2) / 2;
    const Real hi = scale10(Real(2 * d.m + 1), d.e - 2) / 2;
    return {lo, hi};
}

// ---------------------------------------------------------------------------
// The tables.

struct TableDef {
    const char* name;
    const char* label;
    const char* alphaText;
    int alphaPercent;
    std::vector<std::vector<int>> df1Blocks;
    std::vector<int> df2Rows;
    int count;
    const char* countName;
    const char* indexName;
};

std::vector<int> sharedDf2Rows() {
    std::vector<int> rows;
    for (int d = 1; d <= 30; ++d) rows.push_back(d);
    for (int d = 32; d <= 50; d += 2) rows.push_back(d);
    for (int d : {60, 80, 100, 125, 150, 200, 300, 500, 1000, 999}) rows.push_back(d);
    return rows;
}

std::vector<int> tenPercentDf2Rows() {
    std::vector<int> rows;
    for (int d = 1; d <= 20; ++d) rows.push_back(d);
    for (int d = 22; d <= 30; d += 2) rows.push_back(d);
    for (int d : {40, 50, 60, 80, 100, 200, 500, 999}) rows.push_back(d);
    return rows;
}

std::vector<TableDef> tableDefs() {
    const std::vector<std::vector<int>> sharedBlocks = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20},
        {22, 24, 26, 28, 30, 35, 40, 45, 50, 60, 80, 100, 200, 500, 999},
    };
    return {
        {"F001", "1 %", "0.01", 1, sharedBlocks, sharedDf2Rows(), 1500, "f001Count", "f001Index"},
        {"F005", "5 %", "0.05", 5, sharedBlocks, sharedDf2Rows(), 1500, "f005Count", "f005Index"},
        {"F010", "10 %", "0.10", 10,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 50, 100, 200, 500, 999}},
         tenPercentDf2Rows(), 594, "f010Count", "f010Index"},
    };
}

// Entries whose tabled value is one unit of the third digit away from the
// rounded quantile. These 46 values come from the tables as first delivered,
// and they stay because the tables' values are fixed bit for bit: a host must
// get the same critical value, and so the same grade, at these points as it
// always has.
struct Listed {
    const char* table;
    int df1;
    int df2;
    const char* value;
};

const Listed kListed[] = {
    {"F001", 4, 1, "5630"},     {"F001", 16, 7, "6.27"},    {"F001", 14, 9, "5.00"},
    {"F001", 18, 13, "3.71"},   {"F001", 5, 14, "4.70"},    {"F001", 5, 25, "3.86"},
    {"F001", 18, 29, "2.62"},   {"F001", 1, 48, "7.20"},    {"F001", 10, 48, "2.72"},
    {"F001", 9, 50, "2.79"},    {"F001", 14, 100, "2.26"},  {"F001", 3, 150, "3.92"},
    {"F001", 18, 200, "2.02"},  {"F001", 100, 9, "4.42"},   {"F001", 40, 36, "2.17"},
    {"F001", 40, 44, "2.06"},   {"F001", 500, 46, "1.75"},  {"F001", 45, 80, "1.81"},
    {"F001", 100, 80, "1.66"},  {"F001", 26, 100, "1.94"},  {"F001", 50, 100, "1.73"},
    {"F001", 35, 300, "1.71"},  {"F001", 50, 500, "1.56"},  {"F001", 45, 1000, "1.57"},

    {"F005", 7, 16, "2.65"},    {"F005", 18, 20, "2.16"},   {"F005", 5, 22, "2.65"},
    {"F005", 18, 23, "2.07"},   {"F005", 20, 28, "1.95"},   {"F005", 14, 42, "1.93"},
    {"F005", 16, 125, "1.72"},  {"F005", 20, 125, "1.65"},  {"F005", 80, 1, "252"},
    {"F005", 999, 5, "4.37"},   {"F005", 26, 8, "3.11"},    {"F005", 500, 21, "1.82"},
    {"F005", 24, 23, "2.00"},   {"F005", 28, 34, "1.80"},   {"F005", 28, 42, "1.74"},
    {"F005", 30, 150, "1.53"},  {"F005", 60, 500, "1.34"},  {"F005", 35, 1000, "1.44"},

    {"F010", 1, 10, "3.28"},    {"F010", 100, 11, "2.00"},  {"F010", 9, 100, "1.70"},
    {"F010", 3, 500, "2.10"},
};

struct Entry {
    int df1;
    int df2;
    Decimal value;
};

struct Table {
    const TableDef* def;
    std::vector<Entry> entries;
};

std::string where(const char* table, int df1, int df2) {
    std::ostringstream os;
    os << table << " (" << df1 << ", " << df2 << ")";
    return os.str();
}

// Builds one table in storage order; appends failures to errors.
Table buildTable(const TableDef& def, std::vector<std::string>& errors) {
    const Real alpha = Real(def.alphaPercent) / 100;
    Table table{&def, {}};
    for (const auto& block : def.df1Blocks) {
        for (int df2 : def.df2Rows) {
            for (int df1 : block) {
                const std::string at = where(def.name, df1, df2);
                const Real x = upperPoint(df1, df2, alpha);
                const Rounding r = roundThree(x);

                // The quantile must lie inside the interval rounding to its
                // value: the upper tail at the lower half is at least alpha,
                // at the upper half below alpha (equal to alpha on a half).
                if (!(df1 == kInf && df2 == kInf)) {
                    const auto [lo, hi] = roundingInterval(r.value);
                    const Real tailLo = upperTail(df1, df2, lo);
                    const Real tailHi = upperTail(df1, df2, hi);
                    const bool loOk = r.onHalf ? abs(tailLo - alpha) < kTailTolerance * alpha
                                               : tailLo > alpha;
                    if (!loOk || !(tailHi < alpha)) {
                        errors.push_back(at + ": quantile " + realText(x) +
                                         " is not bracketed by its rounding halves " +
                                         realText(lo) + " and " + realText(hi));
                    }
                }

                if (abs(r.relToHalf) < kReportTolerance) {
                    std::ostringstream os;
                    os << at << ": x = " << realText(x, 40) << ", relative distance "
                       << sciText(r.relToHalf) << " to the half " << realText(r.half) << "; ";
                    if (r.onHalf) {
                        os << "taken as exactly on the half (below " << sciText(kTieTolerance)
                           << "), rounded up to " << toText(r.value);
                    } else {
                        const Real tailHalf = upperTail(df1, df2, r.half);
                        os << (r.relToHalf > 0 ? "above" : "below") << " the half (upper tail at the half "
                           << realText(tailHalf) << " vs alpha " << realText(alpha)
                           << "), rounded " << (r.relToHalf > 0 ? "up" : "down") << " to "
                           << toText(r.value);
                    }
                    std::cerr << os.str() << "\n";
                }
                table.entries.push_back({df1, df2, r.value});
            }
        }
    }
    return table;
}

void applyListed(std::vector<Table>& tables, std::vector<std::string>& errors) {
    for (const Listed& l : kListed) {
        const std::string at = where(l.table, l.df1, l.df2);
        Decimal listed;
        if (!parseDecimal(l.value, listed) || listed.e < 0) {
            errors.push_back(at + ": listed value " + l.value + " is not a three-digit decimal of at least 1");
            continue;
        }
        Entry* hit = nullptr;
        int hits = 0;
        for (Table& t : tables) {
            if (std::string(t.def->name) != l.table) continue;
            for (Entry& e : t.entries) {
                if (e.df1 == l.df1 && e.df2 == l.df2) {
                    hit = &e;
                    ++hits;
                }
            }
        }
        if (hits != 1) {
            errors.push_back(at + ": listed value does not name exactly one entry");
            continue;
        }
        const Decimal rule = hit->value;
        const std::int64_t diff = hundredths(listed) - hundredths(rule);
        if (diff != pow10i(rule.e) && diff != -pow10i(rule.e)) {
            errors.push_back(at + ": listed value " + toText(listed) + " is not one unit of the third digit from " +
                             toText(rule));
            continue;
        }
        hit->value = listed;
    }
    for (std::size_t i = 0; i < std::size(kListed); ++i) {
        for (std::size_t j = i + 1; j < std::size(kListed); ++j) {
            if (std::string(kListed[i].table) == kListed[j].table && kListed[i].df1 == kListed[j].df1 &&
                kListed[i].df2 == kListed[j].df2) {
                errors.push_back(where(kListed[i].table, kListed[i].df1, kListed[i].df2) + ": listed twice");
            }
        }
    }
}

int df2Order(int df2) { return df2 == kInf ? INT_MAX : df2; }

void checkLayout(const Table& t, std::vector<std::string>& errors) {
    const TableDef& def = *t.def;
    if (static_cast<int>(t.entries.size()) != def.count) {
        errors.push_back(std::string(def.name) + ": " + std::to_string(t.entries.size()) + " entries, expected " +
                         std::to_string(def.count));
    }
    std::map<std::pair<int, int>, int> seen;
    for (const Entry& e : t.entries) {
        if (++seen[{e.df1, e.df2}] == 2) errors.push_back(where(def.name, e.df1, e.df2) + ": appears twice");
        if (e.df1 <= 0 || e.df2 <= 0 || e.df1 > kInf || (e.df2 > kInf && e.df2 != 1000)) {
            errors.push_back(where(def.name, e.df1, e.df2) + ": degrees of freedom out of range");
        }
        if (e.value.e < 0) errors.push_back(where(def.name, e.df1, e.df2) + ": value below 1");
    }
    if (!t.entries.empty()) {
        const Entry& first = t.entries.front();
        const Entry& last = t.entries.back();
        if (first.df1 != 1 || first.df2 != 1) errors.push_back(std::string(def.name) + ": first entry is not (1, 1)");
        if (last.df1 != kInf || last.df2 != kInf) errors.push_back(std::string(def.name) + ": last entry is not (999, 999)");
    }
}

std::int64_t valueAt(const Table& t, int df1, int df2) {
    for (const Entry& e : t.entries) {
        if (e.df1 == df1 && e.df2 == df2) return hundredths(e.value);
    }
    return -1;
}

void checkOrderWithin(const Table& t, std::vector<std::string>& errors) {
    const char* name = t.def->name;
    std::map<int, std::vector<std::pair<int, std::int64_t>>> byDf1;  // df1 -> (df2 order, value)
    std::map<int, std::vector<std::pair<int, std::int64_t>>> byDf2;  // df2 -> (df1, value)
    for (const Entry& e : t.entries) {
        byDf1[e.df1].push_back({df2Order(e.df2), hundredths(e.value)});
        byDf2[e.df2].push_back({e.df1, hundredths(e.value)});
    }
    for (auto& [df1, column] : byDf1) {
        std::sort(column.begin(), column.end());
        for (std::size_t i = 1; i < column.size(); ++i) {
            if (column[i].second > column[i - 1].second) {
                errors.push_back(std::string(name) + ": df1 = " + std::to_string(df1) +
                                 ": value increases from one df2 row to the next (at entry " +
                                 std::to_string(i) + " of the column)");
            }
        }
    }
    for (auto& [df2, row] : byDf2) {
        std::sort(row.begin(), row.end());
        for (std::size_t i = 1; i < row.size(); ++i) {
            const bool bad = df2 >= 3 ? row[i].second > row[i - 1].second : row[i].second < row[i - 1].second;
            if (bad) {
                errors.push_back(where(name, row[i].first, df2) + ": breaks the order along the df2 = " +
                                 std::to_string(df2) + " row");
            }
        }
    }
}

void checkOrderAcross(const Table& lower, const Table& higher, std::vector<std::string>& errors) {
    for (const Entry& e : lower.entries) {
        const std::int64_t other = valueAt(higher, e.df1, e.df2);
        if (other >= 0 && hundredths(e.value) > other) {
            errors.push_back(where(lower.def->name, e.df1, e.df2) + ": exceeds the value in " + higher.def->name);
        }
    }
}

std::string render(const std::vector<Table>& tables) {
    std::ostringstream os;
    os << "// Generated by tools/ftable_gen.cpp -- do not edit by hand.\n"
          "// To change these tables, change the generator and run it:\n"
          "//   ftable_gen analyse/ftables.cpp\n"
          "//\n"
          "// Upper critical values of the F distribution, P(F(df1, df2) > value) = alpha,\n"
          "// to three significant digits; 999 stands for an infinite degree of freedom.\n"
          "// The layout is described in ftable_entry.h, the lookup index that the\n"
          "// compiler builds from these tables in ftable_index.h.\n"
          "\n"
          "#include \"ftable_index.h\"\n";
    for (const Table& t : tables) {
        const TableDef& def = *t.def;
        os << "\n// The " << def.label << " table, alpha = " << def.alphaText << ".\n";
        os << "constexpr FTableEntry " << def.name << "[" << def.countName << "] = {\n";
        std::size_t i = 0;
        for (const auto& block : def.df1Blocks) {
            if (def.df1Blocks.size() > 1) {
                os << "    // df1 = " << block.front() << " .. " << block.back() << "\n";
            }
            for (int df2 : def.df2Rows) {
                os << "    // df2 = " << df2 << (df2 == kInf ? " (infinite)" : "") << "\n";
                for (std::size_t k = 0; k < block.size(); ++k, ++i) {
                    const Entry& e = t.entries[i];
                    if (k % 5 == 0) os << "   ";
                    os << " {" << e.df1 << ", " << e.df2 << ", " << toText(e.value) << "},";
                    if (k % 5 == 4 || k + 1 == block.size()) os << "\n";
                }
            }
        }
        os << "};\n";
    }
    os << "\n// The lookup index of each table, built from the table by the compiler.\n";
    for (const Table& t : tables) {
        const TableDef& def = *t.def;
        os << "constexpr FTableIndex " << def.indexName << " = indexTable(" << def.name << ", " << def.countName
           << ");\n";
    }
    return os.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ftable_gen OUTPUT.cpp\n";
        return 2;
    }

    const std::vector<TableDef> defs = tableDefs();
    std::vector<std::string> errors;
    std::vector<Table> tables;
    for (const TableDef& def : defs) tables.push_back(buildTable(def, errors));

    applyListed(tables, errors);
    for (const Table& t : tables) {
        checkLayout(t, errors);
        checkOrderWithin(t, errors);
    }
    checkOrderAcross(tables[2], tables[1], errors);  // 10 % <= 5 %
    checkOrderAcross(tables[1], tables[0], errors);  // 5 % <= 1 %
    checkOrderAcross(tables[2], tables[0], errors);  // 10 % <= 1 %

    if (!errors.empty()) {
        for (const std::string& e : errors) std::cerr << "error: " << e << "\n";
        std::cerr << "ftable_gen: " << errors.size() << " check(s) failed; nothing written\n";
        return 1;
    }

    const std::string text = render(tables);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "ftable_gen: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
