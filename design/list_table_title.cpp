// listTableTitle: the eleven titles in catalogue order. Writes titles[0..10] only, reads
// nothing from the caller's array.

#include "catalogue.h"
#include "orvane.h"

int listTableTitle(char** titles) {
    for (int i = 0; i < tableCount; ++i)
        titles[i] = const_cast<char*>(tableCatalogue[i].title);  // read-only for the caller
    return tableCount;
}
