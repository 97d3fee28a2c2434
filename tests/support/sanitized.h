// Whether this test program is built with AddressSanitizer: its shadow
// memory inflates a process's size and its checks slow everything down,
// so a bound on either holds for the plain builds only.
#pragma once

namespace orv::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace orv::test
