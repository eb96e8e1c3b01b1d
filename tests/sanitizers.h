// Whether the program was built with AddressSanitizer, for the few tests
// that cannot run under it and must say so instead of failing. A suite and
// the programs it starts come from one build with the same flags, so the
// test's own build tells for both.
#ifndef TESTS_SANITIZERS_H_
#define TESTS_SANITIZERS_H_

namespace zel_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// AddressSanitizer reserves terabytes of address space for its shadow memory
// at start-up, so a program under an address-space limit cannot start.
inline constexpr char kNoAddressSpaceLimit[] =
    "AddressSanitizer cannot start under an address-space limit (its shadow "
    "memory needs terabytes of address space)";

// AddressSanitizer's allocator places heap blocks itself and ignores
// glibc's malloc tunables, so blocks cannot be pinned to fresh mappings.
inline constexpr char kNoHeapPlacement[] =
    "AddressSanitizer's allocator ignores GLIBC_TUNABLES, so heap blocks "
    "cannot be placed on fresh mappings";

}  // namespace zel_test

#endif  // TESTS_SANITIZERS_H_
