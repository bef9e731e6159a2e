// Whether the tests (and the programs they run, built alike) are built with
// AddressSanitizer, whose runtime wants room of its own: gigabytes of address
// space, and descriptors. A test of a tight limit on either skips then.
#ifndef ZORPY_TESTING_SANITIZERS_H_
#define ZORPY_TESTING_SANITIZERS_H_

namespace zorpy {

inline constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace zorpy

#endif  // ZORPY_TESTING_SANITIZERS_H_
