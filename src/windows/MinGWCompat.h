// Declarations the framework's Windows code needs that the MinGW-w64 headers
// lack, or that MSVC's headers bring in by the way and MinGW's do not. Included
// first in every C++ file of the Windows build (see
// cmake/MinGWClangToolchain.cmake); empty for any other compiler.
#pragma once

#if defined(__MINGW32__) && defined(__cplusplus)

 #include <cstring>
 #include <intrin.h>

#endif
