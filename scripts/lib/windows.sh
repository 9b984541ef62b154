# shellcheck shell=bash
# The Windows build: Tarvelo.exe, tarvelo-cli.exe and the VST3 plug-in for
# 64-bit Windows, cross-built with clang for the MinGW-w64 target and run
# under Wine by the tests (and by the VST3 build step that describes the
# plug-in), packed with NSIS. Sourced after deps.sh by scripts/windows and
# scripts/package.
#
# Debian 12's MinGW-w64 headers are too old for the framework's Direct2D,
# DirectComposition and UI Automation code, so the headers and import
# libraries of the next Debian release (architecture "all": nothing to run)
# are unpacked into the cache, not installed. The C++ library is Debian 12's
# MinGW GCC 12 one. libpng and libjpeg are cross-built from Debian's source
# packages with the same compiler; zlib is Debian 12's MinGW build.

TARVELO_MINGW_VERSION=12.0.0-5
TARVELO_MINGW_DIR="$TARVELO_CACHE/mingw-w64-$TARVELO_MINGW_VERSION"
# Headers and libraries as clang's --sysroot expects them: <triple>/include,
# <triple>/lib and lib/gcc/<triple>/<version> (the C++ library).
TARVELO_MINGW_SYSROOT="$TARVELO_MINGW_DIR/usr"
TARVELO_MINGW_GCC_DIR=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
TARVELO_WINDOWS_LIBS_DIR="$TARVELO_CACHE/windows-libs-$TARVELO_MINGW_VERSION"
TARVELO_WINDOWS_BUILD_DIR=${TARVELO_WINDOWS_BUILD_DIR:-$TARVELO_ROOT/build-windows}
TARVELO_WINDOWS_TOOLCHAIN="$TARVELO_ROOT/cmake/MinGWClangToolchain.cmake"
TARVELO_WINDOWS_JUCE_PATCH="$TARVELO_ROOT/scripts/patches/juce-windows.patch"

tarvelo_windows_packages=(
    clang-22 lld-22 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev wine64 xvfb xdotool x11-utils imagemagick nsis
)

# Runs apt-get ($1) against Debian release $2's main archive (packages and
# sources) through a private sources list, state and cache in folder $3, so
# the machine's apt configuration stays untouched. apt checks the index
# signatures, and the checksums of what it downloads against them.
tarvelo_private_apt() {
    local tool=$1 suite=$2 work=$3/$2
    shift 3
    if [ ! -f "$work/sources.list" ]; then
        local mirror; mirror=$(tarvelo_debian_mirror)
        if [ -z "$mirror" ]; then
            tarvelo_log "no Debian archive in this machine's apt configuration; set TARVELO_DEBIAN_MIRROR"
            return 1
        fi
        mkdir -p "$work/state/lists/partial" "$work/cache/archives/partial"
        local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
        printf 'deb [signed-by=%s] %s %s main\ndeb-src [signed-by=%s] %s %s main\n' \
            "$keyring" "$mirror" "$suite" "$keyring" "$mirror" "$suite" >"$work/sources.list"
        "$tool" -q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null \
            -o "Dir::State=$work/state" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root update >/dev/null || return 1
    fi
    "$tool" -q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o "Dir::State=$work/state" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root "$@"
}

# The MinGW-w64 headers and import libraries, unpacked with dpkg -x, with
# the pieces that come from Debian 12's own MinGW packages linked in: the
# C++ library, winpthreads and zlib.
tarvelo_fetch_mingw() {
    [ -f "$TARVELO_MINGW_DIR/.tarvelo-complete" ] && return 0
    tarvelo_log "fetching the MinGW-w64 $TARVELO_MINGW_VERSION headers into $TARVELO_MINGW_DIR"
    local work; mkdir -p "$TARVELO_CACHE" && work=$(mktemp -d "$TARVELO_CACHE/fetch.XXXXXX")
    mkdir -p "$work/dl" "$work/tree"
    if ! (cd "$work/dl" && tarvelo_private_apt apt-get trixie "$work" download \
            "mingw-w64-common=$TARVELO_MINGW_VERSION" "mingw-w64-x86-64-dev=$TARVELO_MINGW_VERSION" >/dev/null); then
        rm -rf "$work"
        tarvelo_log "could not fetch the MinGW-w64 $TARVELO_MINGW_VERSION packages"
        return 1
    fi
    local deb
    for deb in "$work"/dl/*.deb; do dpkg-deb -x "$deb" "$work/tree" || { rm -rf "$work"; return 1; }; done
    local triple="$work/tree/usr/x86_64-w64-mingw32" f
    mkdir -p "$work/tree/usr/lib/gcc/x86_64-w64-mingw32"
    ln -s "$TARVELO_MINGW_GCC_DIR" "$work/tree/usr/lib/gcc/x86_64-w64-mingw32/"
    for f in libwinpthread.a libpthread.a libz.a; do ln -sf "/usr/x86_64-w64-mingw32/lib/$f" "$triple/lib/"; done
    for f in zlib.h zconf.h; do ln -sf "/usr/x86_64-w64-mingw32/include/$f" "$triple/include/"; done
    rm -rf "$TARVELO_MINGW_DIR"
    mv "$work/tree" "$TARVELO_MINGW_DIR"
    rm -rf "$work"
    touch "$TARVELO_MINGW_DIR/.tarvelo-complete"
}

# Cross-builds one of Debian's source packages ($1) with CMake and the
# project's toolchain into the Windows libraries' prefix; the rest are its
# CMake options.
tarvelo_cross_build_source_package() {
    local package=$1; shift
    local work; work=$(mktemp -d "$TARVELO_CACHE/fetch.XXXXXX")
    mkdir -p "$work/dl"
    tarvelo_log "cross-building Debian's $package source package for Windows"
    if ! (cd "$work/dl" && tarvelo_private_apt apt-get "$(tarvelo_debian_release)" "$work" source "$package" >/dev/null 2>&1) \
       || ! cmake -S "$(find "$work/dl" -mindepth 1 -maxdepth 1 -type d | sed -n 1p)" -B "$work/build" -G Ninja \
                  -DCMAKE_TOOLCHAIN_FILE="$TARVELO_WINDOWS_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
                  -DTARVELO_MINGW_SYSROOT="$TARVELO_MINGW_SYSROOT" \
                  -DCMAKE_INSTALL_PREFIX="$TARVELO_WINDOWS_LIBS_DIR.part" "$@" >"$work/log" 2>&1 \
       || ! cmake --build "$work/build" --parallel 2 >>"$work/log" 2>&1 \
       || ! cmake --install "$work/build" >>"$work/log" 2>&1 \
       || ! tarvelo_install_private_headers "$work/dl" "$@"; then
        tail -n 30 "$work/log" >&2
        rm -rf "$work"
        tarvelo_log "could not cross-build $package"
        return 1
    fi
    rm -rf "$work"
}

# The codename of this machine's Debian release, whose source packages the
# Windows libraries are built from.
tarvelo_debian_release() {
    (. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
}

# Debian's libjpeg also installs the internal header the framework's JPEG
# code reads (it includes jpeglib.h with JPEG_INTERNALS); the upstream
# install does not.
tarvelo_install_private_headers() {
    # sed -n 1p, unlike head, reads all of find's output: find cut off by
    # SIGPIPE would fail the pipeline under pipefail.
    local header; header=$(find "$1" -maxdepth 2 -name jpegint.h | sed -n 1p)
    [ -z "$header" ] || cp "$header" "$TARVELO_WINDOWS_LIBS_DIR.part/include/"
}

# Static libpng and libjpeg for Windows, from this machine's release.
tarvelo_build_windows_libraries() {
    [ -f "$TARVELO_WINDOWS_LIBS_DIR/.tarvelo-complete" ] && return 0
    rm -rf "$TARVELO_WINDOWS_LIBS_DIR.part"
    tarvelo_cross_build_source_package libjpeg-turbo \
        -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF || return 1
    tarvelo_cross_build_source_package libpng1.6 \
        -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_TOOLS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF || return 1
    rm -rf "$TARVELO_WINDOWS_LIBS_DIR"
    mv "$TARVELO_WINDOWS_LIBS_DIR.part" "$TARVELO_WINDOWS_LIBS_DIR"
    touch "$TARVELO_WINDOWS_LIBS_DIR/.tarvelo-complete"
}

# Debian's JUCE tree with the Windows patch on top, in a copy of its own so
# the Linux builds keep using the tree as Debian ships it. The copy's name
# carries the patch's checksum, so a changed patch gets a fresh copy.
tarvelo_prepare_windows_juce() {
    local sum; sum=$(sha256sum "$TARVELO_WINDOWS_JUCE_PATCH" | cut -c 1-12)
    # Named apart from the juce-VERSION trees, which the Linux set-up picks from.
    TARVELO_WINDOWS_JUCE_DIR="$TARVELO_CACHE/windows-$(basename "$TARVELO_JUCE_DIR")-$sum"
    [ -f "$TARVELO_WINDOWS_JUCE_DIR/.tarvelo-complete" ] && return 0
    tarvelo_log "patching a copy of JUCE for Windows into $TARVELO_WINDOWS_JUCE_DIR"
    rm -rf "$TARVELO_WINDOWS_JUCE_DIR"
    { cp -a "$TARVELO_JUCE_DIR" "$TARVELO_WINDOWS_JUCE_DIR.part" \
        && patch -p1 -s -d "$TARVELO_WINDOWS_JUCE_DIR.part" <"$TARVELO_WINDOWS_JUCE_PATCH" \
        && mv "$TARVELO_WINDOWS_JUCE_DIR.part" "$TARVELO_WINDOWS_JUCE_DIR"; } \
        || { rm -rf "$TARVELO_WINDOWS_JUCE_DIR.part"; tarvelo_log "could not patch JUCE for Windows"; return 1; }
    touch "$TARVELO_WINDOWS_JUCE_DIR/.tarvelo-complete"
}

tarvelo_setup_windows() {
    tarvelo_install_packages "${tarvelo_windows_packages[@]}" || return 1
    tarvelo_fetch_juce || return 1
    tarvelo_fetch_mingw || return 1
    tarvelo_build_windows_libraries || return 1
    tarvelo_prepare_windows_juce || return 1
}

# Configures the Windows build in $TARVELO_WINDOWS_BUILD_DIR (after
# tarvelo_setup_windows) and builds the targets named. The tests compare with
# the Linux build in $TARVELO_BUILD_DIR, which the configure step records.
tarvelo_build_windows() {
    if [ ! -f "$TARVELO_WINDOWS_BUILD_DIR/build.ninja" ] \
       || ! grep -qxF "TARVELO_JUCE_DIR:PATH=$TARVELO_WINDOWS_JUCE_DIR" "$TARVELO_WINDOWS_BUILD_DIR/CMakeCache.txt"; then
        cmake -S "$TARVELO_ROOT" -B "$TARVELO_WINDOWS_BUILD_DIR" -G Ninja \
              -DCMAKE_TOOLCHAIN_FILE="$TARVELO_WINDOWS_TOOLCHAIN" \
              -DTARVELO_MINGW_SYSROOT="$TARVELO_MINGW_SYSROOT" \
              -DTARVELO_WINDOWS_LIBS_DIR="$TARVELO_WINDOWS_LIBS_DIR" \
              -DTARVELO_JUCE_DIR="$TARVELO_WINDOWS_JUCE_DIR" \
              -DTARVELO_LINUX_BUILD_DIR="$TARVELO_BUILD_DIR" \
              -DTARVELO_BUILD_TESTS=OFF -DTARVELO_BUILD_BENCHMARKS=OFF || return 1
    fi
    cmake --build "$TARVELO_WINDOWS_BUILD_DIR" --parallel "$(nproc)" --target "$@"
}
