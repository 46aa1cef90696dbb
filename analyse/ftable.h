// The three F tables by key, as find reaches them.
#pragma once

#include "ftable_index.h"

struct FTable {
    const char* key;             // "F001", "F005", "F010"
    const FTableIndex* index;
};

// The table whose key equals `key` byte for byte over the whole string; null otherwise
// (a null key names no table).
const FTable* selectTable(const char* key);
