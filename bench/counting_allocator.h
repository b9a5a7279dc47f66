#pragma once

// Replaces the global operator new and delete with counting ones, so a benchmark can tell
// whether a path allocates. Include it in exactly one source file of a benchmark program
// (replacement functions are defined here, not declared inline). Single-threaded use.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {

inline int64_t allocationCount = 0;

/// Heap allocations made since it was made.
class AllocationScope {
public:
    AllocationScope() : start_(allocationCount) {}
    int64_t Count() const { return allocationCount - start_; }

private:
    int64_t start_;
};

} // namespace bench

// GCC pairs the malloc inside the replaced new with the free inside the replaced delete and
// calls them mismatched; they are the matching pair here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    ++bench::allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    ++bench::allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++bench::allocationCount;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++bench::allocationCount;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
