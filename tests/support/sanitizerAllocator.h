#pragma once
// VORTEX_OWN_ALLOCATOR is defined where a sanitizer brings its own allocator: there the
// counting allocator (countingAllocator.h) must not be included, and tests that count
// allocations skip.
#if defined(__SANITIZE_ADDRESS__)
#define VORTEX_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORTEX_OWN_ALLOCATOR 1
#endif
#endif
