// Table choice: the key is compared with "F001", "F005" and "F010", in this order, as an
// exact text match (same_text.h).

#include "ftable.h"
#include "same_text.h"

namespace {

const FTable fTables[] = {
    {"F001", &f001Index},
    {"F005", &f005Index},
    {"F010", &f010Index},
};

}  // namespace

const FTable* selectTable(const char* key) {
    if (key == nullptr) return nullptr;
    for (const FTable& table : fTables)
        if (sameText(key, table.key)) return &table;
    return nullptr;
}
