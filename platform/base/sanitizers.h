#pragma once

// SNAPFIT_LEAK_CHECKED is defined where the build runs LeakSanitizer (AddressSanitizer under
// GCC or Clang), for the few places that must keep memory reachable or tell the checker so.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SNAPFIT_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(SNAPFIT_LEAK_CHECKED)
#define SNAPFIT_LEAK_CHECKED 1
#endif
