// getTable: the Level matrix itself, not a copy; the same pointer on every call.

#include "catalogue.h"
#include "orvane.h"

int* getTable(char* title) {
    const TableEntry* entry = searchTitle(title);
    if (entry == nullptr) return nullptr;
    return const_cast<int*>(entry->cells);  // read-only for the caller
}
