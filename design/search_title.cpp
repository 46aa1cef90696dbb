// Title search: visits the catalogue entries in order and compares the caller's title with
// each entry's title byte by byte, as unsigned 8-bit values, without case folding or
// trimming. A match needs both strings to end at the same place, so neither a prefix nor
// a longer string matches. The caller's string is read only up to the first byte that
// differs or its terminating zero.

#include "catalogue.h"

namespace {

bool sameTitle(const char* wanted, const char* stored) {
    const auto* a = reinterpret_cast<const unsigned char*>(wanted);
    const auto* b = reinterpret_cast<const unsigned char*>(stored);
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}

}  // namespace

const TableEntry* searchTitle(const char* title) {
    if (title == nullptr) return nullptr;
    for (const TableEntry& entry : tableCatalogue)
        if (sameTitle(title, entry.title)) return &entry;
    return nullptr;
}
