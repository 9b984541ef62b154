# Cross-builds for 64-bit Windows on Linux: clang 22 for the MinGW-w64 target,
# linked by lld against static runtime libraries, so the executables need no
# DLL beside them. scripts/windows passes TARVELO_MINGW_SYSROOT (the MinGW-w64
# headers and import libraries laid out for --sysroot) and
# TARVELO_WINDOWS_LIBS_DIR (libpng and libjpeg built with this file).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TARVELO_MINGW_SYSROOT "" CACHE PATH "MinGW-w64 headers and libraries laid out for clang's --sysroot")
set(TARVELO_WINDOWS_LIBS_DIR "" CACHE PATH "Prefix of the libraries cross-built for Windows")
# try_compile projects see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVELO_MINGW_SYSROOT TARVELO_WINDOWS_LIBS_DIR)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang-22)
set(CMAKE_CXX_COMPILER clang++-22)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")
set(CMAKE_SYSROOT "${TARVELO_MINGW_SYSROOT}")

set(CMAKE_FIND_ROOT_PATH "${TARVELO_MINGW_SYSROOT}/${triple}" "${TARVELO_WINDOWS_LIBS_DIR}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 declarations. The C++ library is MinGW GCC's, which keeps
# thread-local variables through emulated TLS, so clang must too.
# The target and sysroot are in the flags too, for build steps that run the
# compiler themselves with only its flags (libpng's generated headers).
set(windows_flags "--target=${triple} --sysroot=${TARVELO_MINGW_SYSROOT} -D_WIN32_WINNT=0x0A00 -DNTDDI_VERSION=0x0A00000B -femulated-tls")
set(CMAKE_C_FLAGS_INIT "${windows_flags}")
# The framework's Windows code leans on MSVC's late parsing of templates, and
# on a few declarations the MinGW-w64 headers lack (src/windows). The
# headers declare __cpuidex themselves; the compiler's intrin.h must not again.
# Headers in src/windows/include complete MinGW-w64 ones of the same name.
set(CMAKE_CXX_FLAGS_INIT
    "${windows_flags} -fdelayed-template-parsing -D__INTRINSIC_DEFINED___cpuidex -include \"${CMAKE_CURRENT_LIST_DIR}/../src/windows/MinGWCompat.h\" -I\"${CMAKE_CURRENT_LIST_DIR}/../src/windows/include\"")

set(link_flags "-fuse-ld=lld -static -femulated-tls")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")
# The C++ library's threads are winpthreads. The framework names its system
# libraries in its sources the MSVC way (#pragma comment), in a mixed case
# that MinGW's lowercase import libraries do not match on this file system.
set(CMAKE_CXX_STANDARD_LIBRARIES
    "-lwinpthread -lole32 -loleaut32 -luuid -lgdi32 -limm32 -lcomctl32 -lcomdlg32 -ldwmapi -lshlwapi -lversion -lwinmm -lws2_32 -lwininet -ldbghelp -lsetupapi -lksuser -lvfw32 -ld2d1 -ldwrite -ldxgi -ld3d11 -ldcomp -ldxguid -lsapi"
    CACHE STRING "")
