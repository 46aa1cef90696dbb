// Counting replacements of every operator new and new[]: the benchmark reports how many
// allocations one call of an export makes. The program exports these definitions, so the
// loaded library binds to them rather than to the C++ runtime's.

#include <cstdlib>
#include <new>

#include "counting_new.h"

namespace {

std::atomic<long> counted{0};

void* obtain(std::size_t size) {
    counted.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

long allocationCount() { return counted.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) {
    if (void* p = obtain(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = obtain(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return obtain(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return obtain(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
