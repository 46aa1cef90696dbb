// find and evidence with arbitrary keys, degrees of freedom and ratios: find answers -1.0 or
// a value that stands in the table its key names, and evidence a grade 0 .. 3 that agrees
// with the three looked-up values.

#include <cmath>
#include <cstring>

#include "ftable_entry.h"
#include "fuzz_support.h"
#include "halvex.h"

namespace {

bool standsIn(const FTableEntry* table, int count, double value) {
    for (int i = 0; i < count; ++i)
        if (table[i].value == value) return true;
    return false;
}

int degrees(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: return in.ConsumeIntegralInRange(-2, 1002);
    case 1: return in.ConsumeIntegralInRange(995, 1001);
    default: return in.ConsumeIntegral<int>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static const char* const keys[] = {"F001", "F005", "F010"};
    const int which = in.ConsumeIntegralInRange(0, 3);
    std::string key = which < 3 ? keys[which] : in.ConsumeRandomLengthString(8);
    key.resize(std::strlen(key.c_str()));  // the key find sees ends at the first zero byte
    const int df1 = degrees(in), df2 = degrees(in);
    double ratio;
    const auto bits = in.ConsumeIntegral<std::uint64_t>();
    std::memcpy(&ratio, &bits, sizeof ratio);

    std::vector<char> k(key.c_str(), key.c_str() + key.size() + 1);
    const double value = find(k.data(), df1, df2);
    if (key == "F001") FUZZ_CHECK(value == -1.0 || standsIn(F001, f001Count, value));
    else if (key == "F005") FUZZ_CHECK(value == -1.0 || standsIn(F005, f005Count, value));
    else if (key == "F010") FUZZ_CHECK(value == -1.0 || standsIn(F010, f010Count, value));
    else FUZZ_CHECK(value == -1.0);
    FUZZ_CHECK(value == -1.0 || value > 0.0);

    // evidence: the strongest level reached, passing over levels without a value.
    char f010[] = "F010", f005[] = "F005", f001[] = "F001";
    const double critical[3] = {find(f010, df1, df2), find(f005, df1, df2), find(f001, df1, df2)};
    int grade = 0;
    for (int level = 0; level < 3; ++level) {
        if (critical[level] == -1.0) continue;
        if (!(ratio >= critical[level])) break;
        grade = level + 1;
    }
    const int got = evidence(df1, df2, ratio);
    FUZZ_CHECK(got >= 0 && got <= 3);
    FUZZ_CHECK(got == grade);
    if (std::isnan(ratio)) FUZZ_CHECK(got == 0);
    return 0;
}
