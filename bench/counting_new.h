// Allocations made through operator new and new[] in this process so far.
#pragma once

#include <atomic>

long allocationCount();
