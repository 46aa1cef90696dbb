// Orvane in the suites: the library as a host sees it (exports.h) and helpers for the cases.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports.h"

#ifndef ORVANE_LIBRARY
#error "ORVANE_LIBRARY must name the library file"
#endif

// The exports take char*; tests keep their titles in writable buffers.
inline std::vector<char> text(const std::string& s) {
    std::vector<char> buffer(s.begin(), s.end());
    buffer.push_back('\0');
    return buffer;
}

struct ArrayShape {
    int columns = 0, levels = 0, runs = 0;
};

inline ArrayShape shapeOf(const char* title) {
    ArrayShape shape;
    auto t = text(title);
    EXPECT_TRUE(Orvane::instance().getProperty(t.data(), shape.columns, shape.levels, shape.runs)) << title;
    return shape;
}

inline const char* const allTitles[] = {"L4_2_3",  "L8_2_7",  "L12_2_11", "L16_2_15",
                                        "L9_3_4",  "L18_3_7", "L27_3_13", "L16_4_5",
                                        "L32_4_9", "L25_5_6", "L50_5_11"};
