// Shared by the fuzz targets: the catalogue titles and a title drawn from the input, mostly
// a real one (so the exports do their work) and otherwise arbitrary bytes.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline const char* const catalogueTitles[] = {"L4_2_3",  "L8_2_7",  "L12_2_11", "L16_2_15",
                                              "L9_3_4",  "L18_3_7", "L27_3_13", "L16_4_5",
                                              "L32_4_9", "L25_5_6", "L50_5_11"};

// The title as a writable, zero-terminated buffer.
inline std::vector<char> drawTitle(FuzzedDataProvider& in) {
    std::string t = in.ConsumeBool() ? std::string(catalogueTitles[in.ConsumeIntegralInRange(0, 10)])
                                     : in.ConsumeRandomLengthString(24);
    return std::vector<char>(t.c_str(), t.c_str() + t.size() + 1);
}

// A broken expectation: report and stop, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)
