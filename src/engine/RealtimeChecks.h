#pragma once

// Builds with RealtimeSanitizer (clang 20 or newer, -fsanitize=realtime and
// TARVELO_REALTIME_SANITIZER=1) check at run time that nothing beneath a
// function marked TARVELO_NONBLOCKING allocates, locks, sleeps or makes a
// blocking system call, framework code included. Elsewhere it is empty.
#if TARVELO_REALTIME_SANITIZER
 #define TARVELO_NONBLOCKING [[clang::nonblocking]]
#else
 #define TARVELO_NONBLOCKING
#endif
