#pragma once
// Global operator new and delete that count the heap allocations of the threads that ask,
// for tests and benchmarks that must show a path allocates nothing. Include it in exactly
// one source file of a program, and not where a sanitizer brings its own allocator. Every
// form of the allocation functions goes through one function, so that what a library
// allocates with one form and frees with another still matches (the file that includes
// this needs -Wno-mismatched-new-delete: the pairs are malloc/free underneath, which GCC
// cannot see).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace testsupport {

// Set while the current thread's allocations count; the driver's own threads never do.
inline thread_local bool t_bCountAllocations = false;
inline std::atomic<uint64_t> g_uCountedAllocations{0};

inline void* CountedAlloc(std::size_t size, std::size_t align) {
  if (t_bCountAllocations) g_uCountedAllocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

// The allocations of this thread between Start and Stop.
class AllocationCount {
public:
  void Start() {
    m_uBefore = g_uCountedAllocations.load();
    t_bCountAllocations = true;
  }
  uint64_t Stop() {
    t_bCountAllocations = false;
    return g_uCountedAllocations.load() - m_uBefore;
  }

private:
  uint64_t m_uBefore = 0;
};

}  // namespace testsupport

void* operator new(std::size_t n) {
  if (void* p = testsupport::CountedAlloc(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return testsupport::CountedAlloc(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return testsupport::CountedAlloc(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = testsupport::CountedAlloc(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return testsupport::CountedAlloc(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return testsupport::CountedAlloc(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
