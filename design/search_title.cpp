// Title search: visits the catalogue entries in order and compares the caller's title with
// each entry's title as an exact text match (same_text.h).

#include "catalogue.h"
#include "same_text.h"

const TableEntry* searchTitle(const char* title) {
    if (title == nullptr) return nullptr;
    for (const TableEntry& entry : tableCatalogue)
        if (sameText(title, entry.title)) return &entry;
    return nullptr;
}
