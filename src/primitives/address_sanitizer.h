// Whether this build runs under AddressSanitizer: g++ says so with
// __SANITIZE_ADDRESS__, clang 14 only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define OMBREVALE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBREVALE_ASAN 1
#endif
#endif

#ifdef OMBREVALE_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace ombrevale {

#ifdef OMBREVALE_ASAN
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace ombrevale
