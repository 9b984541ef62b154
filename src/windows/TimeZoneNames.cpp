// _get_tzname for the Windows build: the framework reads the time zone's names
// with it, and MinGW-w64's import library for the C runtime it links (the
// system's msvcrt.dll) has no entry for it. Built from the runtime's own
// _tzname table, with the checks and results of Microsoft's documented
// function.

#include <cerrno>
#include <cstring>
#include <ctime>

extern "C" errno_t __cdecl _get_tzname (size_t* length, char* name, size_t size, int index)
{
    if (length == nullptr || (name == nullptr && size != 0) || index < 0 || index > 1)
        return EINVAL;

    const char* source = _tzname[index];
    *length = std::strlen (source) + 1;

    if (name == nullptr)
        return 0;

    if (size < *length)
        return ERANGE;

    std::memcpy (name, source, *length);
    return 0;
}

// The C runtime's headers declare the function as imported from its DLL, so
// callers reach it through this pointer, which the linker would otherwise
// look for in the import library.
extern "C" decltype (&_get_tzname) __imp__get_tzname = &_get_tzname;
