/*
 * Replaces the C allocator's public functions with wrappers that count a call and then forward it
 * to glibc, and lets a Scope report how many calls came in since it began. The counter and its
 * switch are per thread, so other threads' allocations stay out of the result. Where the hook
 * isn't compiled in, a Scope's count stays 0, so ask isInstalled() before relying on it.
 */
#include "support/AllocationCounter.h"

#include <cstddef>

#if defined(__GLIBC__) || (defined(__linux__) && ! defined(__ANDROID__))
 #include <features.h>
#endif

// Sanitizers bring their own allocator, and RealtimeSanitizer must see every
// allocation itself. GCC names the first two with macros, clang as features.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || TARVELO_REALTIME_SANITIZER
 #define TARVELO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TARVELO_SANITIZER_ALLOCATOR 1
 #endif
#endif

#if defined(__GLIBC__) && ! defined(TARVELO_SANITIZER_ALLOCATOR)
 #define TARVELO_ALLOCATION_HOOK 1
#else
 #define TARVELO_ALLOCATION_HOOK 0
#endif

namespace
{
// Both have constant initial values, so touching them inside malloc runs no initialiser that could
// itself allocate.
thread_local bool counting = false;
thread_local long allocations = 0;

} // namespace

#if TARVELO_ALLOCATION_HOOK
namespace
{
void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

// glibc's own entry points; defining the public names here puts every
// allocation of the program, the framework's included, through the counter.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void* __libc_valloc (size_t);
void* __libc_pvalloc (size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();

    // The alignment has to be a multiple of the pointer size and a power of two: with 8-byte
    // pointers 24 passes the first test, but 24 & 23 is 16, so it is refused.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL

    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

void* valloc (size_t size)
{
    noteAllocation();
    return __libc_valloc (size);
}

void* pvalloc (size_t size)
{
    noteAllocation();
    return __libc_pvalloc (size);
}

void free (void* pointer)
{
    __libc_free (pointer);
}
}
#endif

namespace AllocationCounter
{
bool isInstalled() noexcept
{
    return TARVELO_ALLOCATION_HOOK != 0;
}

Scope::Scope() noexcept
    : startCount (allocations)
{
    counting = true;
}

Scope::~Scope()
{
    // Turns off the thread's one switch, also for a Scope still open around this one.
    counting = false;
}

long Scope::count() const noexcept
{
    // The counter is never reset, so the result is a difference: 7 at the start and 10 now gives
    // 3.
    return allocations - startCount;
}
} // namespace AllocationCounter
