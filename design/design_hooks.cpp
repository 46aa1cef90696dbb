// The Design module's hooks. The module keeps no state, so there is nothing to set up or
// tear down; the hooks exist because the loader glue and hosts call them.

#include "orvane.h"

void designInitialize() {}
void designFinalize() {}
