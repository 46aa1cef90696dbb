// Orvane as a host sees it: the library loaded once per test program and all nine exports
// resolved by their exported names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader.h"
#include "orvane.h"

#ifndef ORVANE_LIBRARY
#error "ORVANE_LIBRARY must name the library file"
#endif

struct Orvane {
    Library library{ORVANE_LIBRARY};
    orvane::ListTableTitleFn listTableTitle = library.get<orvane::ListTableTitleFn>(orvane::listTableTitleName);
    orvane::GetPropertyFn getProperty = library.get<orvane::GetPropertyFn>(orvane::getPropertyName);
    orvane::GetTableFn getTable = library.get<orvane::GetTableFn>(orvane::getTableName);
    orvane::GetPlanTableFn getPlanTable = library.get<orvane::GetPlanTableFn>(orvane::getPlanTableName);
    orvane::GetAverageFn getAverage = library.get<orvane::GetAverageFn>(orvane::getAverageName);
    orvane::GetSValueFn getSValue = library.get<orvane::GetSValueFn>(orvane::getSValueName);
    orvane::GetInteractValueFn getInteractValue =
        library.get<orvane::GetInteractValueFn>(orvane::getInteractValueName);
    orvane::HookFn initialize = library.get<orvane::HookFn>(orvane::initializeName);
    orvane::HookFn finalize = library.get<orvane::HookFn>(orvane::finalizeName);

    static Orvane& instance() {
        static Orvane loaded;
        return loaded;
    }
};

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
