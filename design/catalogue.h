// The orthogonal array catalogue and the title search over it.
#pragma once

#include <cstdint>

struct TableEntry {
    const char* title;           // "L<runs>_<levels>_<columns>"
    std::int32_t columns;
    std::int32_t levels;
    std::int32_t runs;
    const std::int32_t* cells;   // runs x columns levels, run by run
};

inline constexpr int tableCount = 11;

// The most levels any catalogue array has: the size of per-column level totals.
inline constexpr int maxLevels = 5;

extern const TableEntry tableCatalogue[tableCount];

// The entry whose title equals `title` byte for byte over the whole string, visiting the
// entries in catalogue order; null when none does (a null title matches nothing).
const TableEntry* searchTitle(const char* title);
