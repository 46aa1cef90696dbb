// getProperty: columns, levels and runs of a catalogue array, stored in that order (so a
// single integer passed for several references ends holding runs). Untouched on no match.
// The order of the stores is part of the interface on purpose: a host may pass one spare
// integer for the values it does not need, and what that integer ends holding must not
// change under it.

#include "catalogue.h"
#include "orvane.h"

bool getProperty(char* title, int& columns, int& levels, int& runs) {
    const TableEntry* entry = searchTitle(title);
    if (entry == nullptr) return false;
    columns = entry->columns;
    levels = entry->levels;
    runs = entry->runs;
    return true;
}
