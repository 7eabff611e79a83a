/*
 * Replaces the malloc family and the plain operator new and delete with versions that forward to
 * glibc, adding one to a shared atomic counter per allocation request. Frees leave the count
 * alone, so a caller subtracts two readings taken around the work it measures.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// glibc's own entry points, so the replacements below can forward to them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
void __libc_free(void* ptr);
}

namespace {
// Constant-initialised, so it is ready for allocations made by other files' static constructors.
std::atomic<std::size_t> allocations{0};

// Calls glibc directly, because going through the malloc below would count each new twice.
void* counted(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // operator new must return a non-null pointer even for size 0, so null here means failure alone.
  return __libc_malloc(size == 0 ? 1 : size);
}
}  // namespace

namespace yarnek::bench {
std::size_t allocationCount() { return allocations.load(std::memory_order_relaxed); }
}  // namespace yarnek::bench

extern "C" {
void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
// Adds one per call, even when the block grows in place.
void* realloc(void* ptr, std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(ptr, size);
}
void free(void* ptr) { __libc_free(ptr); }
}

void* operator new(std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
// The deletes match counted(), whose blocks come from __libc_malloc.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
