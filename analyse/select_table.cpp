// Table choice: the key is compared with "F001", "F005" and "F010" byte by byte as unsigned
// 8-bit values and matches only in full: no case folding, no trimming, no prefixes.

#include "ftable.h"

namespace {

const FTable fTables[] = {
    {"F001", F001, f001Count},
    {"F005", F005, f005Count},
    {"F010", F010, f010Count},
};

bool sameKey(const char* wanted, const char* stored) {
    const auto* a = reinterpret_cast<const unsigned char*>(wanted);
    const auto* b = reinterpret_cast<const unsigned char*>(stored);
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}

}  // namespace

const FTable* selectTable(const char* key) {
    if (key == nullptr) return nullptr;
    for (const FTable& table : fTables)
        if (sameKey(key, table.key)) return &table;
    return nullptr;
}
