#pragma once

// Builds with RealtimeSanitizer (clang 20 or newer, -fsanitize=realtime and
// TARVELO_REALTIME_SANITIZER=1) check at run time that nothing beneath a
// function marked TARVELO_NONBLOCKING allocates, locks, sleeps or makes a
// blocking system call, framework code included. Elsewhere both names are
// empty.
#if TARVELO_REALTIME_SANITIZER
 #include <sanitizer/rtsan_interface.h>
 #define TARVELO_NONBLOCKING [[clang::nonblocking]]
#else
 #define TARVELO_NONBLOCKING
#endif

// Marks the one place beneath the audio callback that may allocate: the
// oversampler rebuild after a change of factor or filter, which has to build
// new filters where it happens.
class ScopedRealtimeExemption
{
public:
    ScopedRealtimeExemption() = default;
    ScopedRealtimeExemption (const ScopedRealtimeExemption&) = delete;
    ScopedRealtimeExemption& operator= (const ScopedRealtimeExemption&) = delete;

private:
#if TARVELO_REALTIME_SANITIZER
    __rtsan::ScopedDisabler disabler;
#endif
};
