# shellcheck shell=bash
# Installs what a fresh Debian 12 machine lacks to build and run Tarvelo, or
# also to test it, and fetches the JUCE source into a cache outside the clone.
# Sourced by the scripts in scripts/; safe to run again: it does nothing when
# all is there.

TARVELO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
TARVELO_CACHE=${TARVELO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvelo}
# The framework: the newest JUCE 8.0.x source package Debian's next release
# offers, or exactly the revision TARVELO_JUCE_VERSION names. A tree once
# fetched stays in the cache and is used from then on without asking the
# archive again (remove it to move on to a newer upload).
TARVELO_JUCE_SERIES=8.0.
TARVELO_JUCE_VERSION=${TARVELO_JUCE_VERSION:-}

# The newest complete cached tree of the wanted version or series, if any.
tarvelo_cached_juce() {
    local dir version best="" best_version=""
    for dir in "$TARVELO_CACHE"/juce-*; do
        [ -f "$dir/.tarvelo-complete" ] || continue
        version=${dir##*/juce-}
        if [ -n "$TARVELO_JUCE_VERSION" ]; then
            [ "$version" = "$TARVELO_JUCE_VERSION" ] || continue
        else
            case $version in "$TARVELO_JUCE_SERIES"*) ;; *) continue ;; esac
        fi
        if [ -z "$best" ] || dpkg --compare-versions "$version" gt "$best_version"; then
            best=$dir best_version=$version
        fi
    done
    echo "$best"
}
TARVELO_JUCE_DIR=$(tarvelo_cached_juce)

# What building and running needs. fonts-dejavu-core: the framework's default
# sans-serif resolves to DejaVu Sans, which the editor and the display tests
# draw their texts with.
tarvelo_run_packages=(
    build-essential cmake ninja-build pkg-config ccache dpkg-dev debian-archive-keyring
    libasound2-dev libjack-jackd2-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev
    libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
)

# What only the tests and benches need, on top of the above: the test and
# bench libraries, the system tests' X server, hosts and tools, the
# sanitizers' compilers, the whole-process bench's time and python3,
# lintian for the package test, and the checkers of the scripts and the
# code's format. ardour: the DAW the plug-ins are exported
# through, headless.
tarvelo_test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-utils imagemagick
    jackd2 jalv lilv-utils
    ardour
    clang-14 libclang-rt-14-dev clang-22 libclang-rt-22-dev
    time python3 lintian shellcheck clang-format
)

tarvelo_log() { printf '[tarvelo] %s\n' "$*" >&2; }

tarvelo_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages named that are not installed yet. With
# TARVELO_REHEARSAL set (tarvelo_rehearse_setup), every one counts as missing
# and apt-get only simulates the install, so the machine stays as it is.
tarvelo_install_packages() {
    local missing=() p
    for p in "$@"; do
        if [ -z "${TARVELO_REHEARSAL:-}" ] \
           && [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = 'install ok installed' ]; then
            continue
        fi
        missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ -n "${TARVELO_REHEARSAL:-}" ]; then
        tarvelo_log "rehearsing the install of ${#missing[@]} Debian packages (simulated, nothing changes)"
    else
        tarvelo_log "installing Debian packages: ${missing[*]}"
        # jackd2 asks about real-time priority; answer for it.
        echo 'jackd2 jackd/tweak_rt_limits boolean false' | tarvelo_as_root debconf-set-selections 2>/dev/null || true
    fi
    # One index refresh per run is enough (the rehearsal plans several lists).
    if [ -z "${tarvelo_apt_updated:-}" ]; then
        tarvelo_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
        tarvelo_apt_updated=1
    fi
    # Names what apt cannot offer before trying, instead of apt's one error:
    # one apt-cache call for all of them, whose whole answer is read (a reader
    # that stopped early would end apt-cache with SIGPIPE, which pipefail
    # reports as a failure). A package apt does not know gets no entry.
    local offered unavailable=()
    offered=$(apt-cache policy "${missing[@]}" 2>/dev/null \
              | awk '/^[^ ].*:$/ { name = substr($0, 1, length($0) - 1) }
                     /^ +Candidate: [^(]/ { print name }')
    for p in "${missing[@]}"; do
        grep -qxF -- "$p" <<<"$offered" || unavailable+=("$p")
    done
    if [ ${#unavailable[@]} -gt 0 ]; then
        tarvelo_log "not installable from this machine's apt sources: ${unavailable[*]}"
        case " ${unavailable[*]} " in
            *" clang-22 "*|*" libclang-rt-22-dev "*)
                tarvelo_log "clang 22 brings RealtimeSanitizer, which the test suite's real-time check needs;" \
                            "scripts/run needs none of the test packages" ;;
        esac
        return 1
    fi
    if [ -n "${TARVELO_REHEARSAL:-}" ]; then
        local log; log=$(mktemp)
        if ! apt-get install --simulate -q --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
            tail -n 20 "$log" >&2
            rm -f "$log"
            tarvelo_log "apt-get could not plan the install of: ${missing[*]}"
            return 1
        fi
        rm -f "$log"
        return 0
    fi
    tarvelo_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# Debian's JUCE 8 source package, with Debian's patches applied (they make
# JUCE use the system's zlib, png, jpeg, flac and vorbis). Fetched through a
# private sources list so the machine's apt configuration stays untouched;
# apt checks the source index signature and dpkg-source the file checksums.
# The Debian archive this machine's own apt configuration uses (its main
# archive, not the security one), as apt itself reads that configuration in
# either file format; local mirrors and proxies are honoured that way.
# TARVELO_DEBIAN_MIRROR overrides it.
tarvelo_debian_mirror() {
    if [ -n "${TARVELO_DEBIAN_MIRROR:-}" ]; then echo "$TARVELO_DEBIAN_MIRROR"; return 0; fi
    # awk reads to the end (no exit): apt-cache cut off mid-answer would end
    # with SIGPIPE, a failure under pipefail.
    apt-cache policy 2>/dev/null | awk '
        $1 ~ /^[0-9]+$/ && $2 ~ /^[a-z+]+:\/\// { uri = $2; next }
        /^ +release / && uri != "" && found == "" { if ($0 ~ /o=Debian,/ && $0 ~ /l=Debian,/) { print uri; found = 1 } }
        { uri = "" }'
}

tarvelo_fetch_juce() {
    if [ -n "$TARVELO_JUCE_DIR" ] && [ -f "$TARVELO_JUCE_DIR/.tarvelo-complete" ]; then return 0; fi
    local mirror; mirror=$(tarvelo_debian_mirror)
    if [ -z "$mirror" ]; then
        tarvelo_log "no Debian archive in this machine's apt configuration to fetch JUCE from; set TARVELO_DEBIAN_MIRROR"
        return 1
    fi
    local work; work=$(mktemp -d "$TARVELO_CACHE.fetch.XXXXXX" 2>/dev/null || { mkdir -p "$TARVELO_CACHE" && mktemp -d "$TARVELO_CACHE/fetch.XXXXXX"; })
    mkdir -p "$work/state/lists/partial" "$work/cache/archives/partial" "$work/dl"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" > "$work/sources.list"
    local apt_opts=(-q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
                    -o "Dir::State=$work/state" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
    if ! apt-get "${apt_opts[@]}" update >/dev/null; then
        rm -rf "$work"
        tarvelo_log "could not read Debian's source index from $mirror"
        return 1
    fi

    # What the signed index offers, and the version to take from it.
    local offered version="" candidate
    offered=$(apt-cache "${apt_opts[@]}" showsrc juce 2>/dev/null | sed -n 's/^Version: *//p' | sort -u)
    if [ -n "$TARVELO_JUCE_VERSION" ]; then
        grep -qxF "$TARVELO_JUCE_VERSION" <<<"$offered" && version=$TARVELO_JUCE_VERSION
    else
        for candidate in $offered; do
            case $candidate in "$TARVELO_JUCE_SERIES"*) ;; *) continue ;; esac
            if [ -z "$version" ] || dpkg --compare-versions "$candidate" gt "$version"; then version=$candidate; fi
        done
    fi
    if [ -z "$version" ]; then
        rm -rf "$work"
        tarvelo_log "Debian's next release (trixie, from $mirror) offers no JUCE source package ${TARVELO_JUCE_VERSION:-${TARVELO_JUCE_SERIES}x}; it offers: $(tr '\n' ' ' <<<"${offered:-nothing}")"
        [ -n "$TARVELO_JUCE_VERSION" ] && tarvelo_log "unset TARVELO_JUCE_VERSION to take the newest ${TARVELO_JUCE_SERIES}x it offers"
        return 1
    fi

    local target="$TARVELO_CACHE/juce-$version"
    tarvelo_log "fetching JUCE $version source from $mirror into $target"
    # apt checks each downloaded file against the signed index. dpkg-source
    # checks the checksums again and would also check the uploader's own
    # signature on the .dsc, for which it needs Debian's developer keyring;
    # without it gpgv warns "No public key". That note is left out here: the
    # files are already verified through the archive's signature.
    if ! (cd "$work/dl" && apt-get "${apt_opts[@]}" source --download-only "juce=$version" >/dev/null) \
       || ! (cd "$work/dl" && dpkg-source -x "juce_${version#*:}.dsc" juce >/dev/null 2>"$work/unpack.log"); then
        cat "$work/unpack.log" >&2 2>/dev/null
        rm -rf "$work"
        tarvelo_log "could not fetch or unpack Debian's juce $version source package"
        return 1
    fi
    grep -v -e '^gpgv: ' -e 'cannot verify inline signature' "$work/unpack.log" >&2 || true
    tarvelo_log "unpacked JUCE $version, its files checked against Debian's signed archive index"
    mkdir -p "$TARVELO_CACHE"
    rm -rf "$target"
    mv "$work/dl/juce" "$target"
    rm -rf "$work"
    touch "$target/.tarvelo-complete"
    TARVELO_JUCE_DIR=$target
}

# tarvelo_setup run: what building and running needs; tarvelo_setup test:
# that and what the tests and benches need.
tarvelo_setup() {
    local packages=("${tarvelo_run_packages[@]}")
    case ${1:-} in
        run) ;;
        test) packages+=("${tarvelo_test_packages[@]}") ;;
        *) tarvelo_log "tarvelo_setup: say run or test, not '${1:-}'"; return 2 ;;
    esac
    tarvelo_install_packages "${packages[@]}" || return 1
    tarvelo_fetch_juce || return 1
}

# The set-up of a machine that has nothing, rehearsed without changing this
# one: every package of the lists named (arrays, by name) counts as missing,
# each list's install is planned by apt-get --simulate, and JUCE is fetched
# into an empty cache that is removed afterwards. A machine that already has
# everything would otherwise never take that path.
tarvelo_rehearse_setup() {
    local cache; cache=$(mktemp -d) || return 1
    local status=0
    tarvelo_rehearsal_steps "$cache" "$@" || status=$?
    rm -rf "$cache"
    [ "$status" -eq 0 ] && tarvelo_log "a fresh machine's set-up (packages: $*; the JUCE fetch) rehearsed without a fault"
    return "$status"
}

# The rehearsal itself; its cache and settings are local, so they end with it.
tarvelo_rehearsal_steps() {
    local TARVELO_REHEARSAL=1 TARVELO_CACHE=$1 TARVELO_JUCE_DIR=""
    shift
    local list items all=()
    for list in "$@"; do
        items="${list}[@]"
        all+=("${!items}")
        tarvelo_install_packages "${all[@]}" || return 1
    done
    tarvelo_fetch_juce || return 1
    [ -f "$TARVELO_JUCE_DIR/CMakeLists.txt" ] || { tarvelo_log "the fetched JUCE tree has no CMakeLists.txt"; return 1; }
}

TARVELO_BUILD_DIR=${TARVELO_BUILD_DIR:-$TARVELO_ROOT/build}
# Worktrees and fresh clones of the project share compiled objects. The
# sanitizer trees carry line tables, for which ccache would otherwise also hash
# the build directory, so no new clone would find them.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$TARVELO_ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

# scripts/run configures without the tests and benches, so it needs none of
# their packages; scripts/test turns them on in the same build directory.
tarvelo_configure() {
    cmake -S "$TARVELO_ROOT" -B "$TARVELO_BUILD_DIR" -G Ninja \
          -DTARVELO_JUCE_DIR="$TARVELO_JUCE_DIR" "$@"
}

# Configures $TARVELO_BUILD_DIR for running (tarvelo_build run) or testing
# (tarvelo_build test) and builds the targets named after that, or every
# target. run leaves a build that test configured as it is: the tests' packages
# are there, it only builds more than it needs.
tarvelo_build() {
    local purpose=${1:-}
    [ $# -eq 0 ] || shift
    # A new build directory compiles the framework first, the longest wait of
    # a first run: say so before the compiler's own lines start.
    if [ ! -f "$TARVELO_BUILD_DIR/build.ninja" ]; then
        case $purpose in
            run)  tarvelo_log "first build in $TARVELO_BUILD_DIR: the JUCE framework, then Tarvelo's app, plug-ins and" \
                              "tarvelo-cli; about 7 minutes on a 2-core machine (later builds only compile what changed)" ;;
            test) tarvelo_log "first build in $TARVELO_BUILD_DIR: the JUCE framework, then Tarvelo with its tests, test" \
                              "tools and benches; about 11 minutes on a 2-core machine (later builds only compile what changed)" ;;
        esac
    fi
    case $purpose in
        run)
            if [ ! -f "$TARVELO_BUILD_DIR/build.ninja" ]; then
                tarvelo_configure -DTARVELO_BUILD_TESTS=OFF -DTARVELO_BUILD_BENCHMARKS=OFF || return 1
            fi ;;
        test)
            # The project's own code must build without a warning here.
            if [ ! -f "$TARVELO_BUILD_DIR/build.ninja" ] \
               || ! grep -qx 'TARVELO_BUILD_TESTS:BOOL=ON' "$TARVELO_BUILD_DIR/CMakeCache.txt" \
               || ! grep -qx 'TARVELO_BUILD_BENCHMARKS:BOOL=ON' "$TARVELO_BUILD_DIR/CMakeCache.txt" \
               || ! grep -qx 'TARVELO_WARNINGS_AS_ERRORS:BOOL=ON' "$TARVELO_BUILD_DIR/CMakeCache.txt"; then
                tarvelo_configure -DTARVELO_BUILD_TESTS=ON -DTARVELO_BUILD_BENCHMARKS=ON \
                                  -DTARVELO_WARNINGS_AS_ERRORS=ON || return 1
            fi ;;
        *) tarvelo_log "tarvelo_build: say run or test, not '$purpose'"; return 2 ;;
    esac
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$TARVELO_BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
}

# RealtimeSanitizer needs clang 20 or newer; the AddressSanitizer build also
# carries the fuzz targets, and libFuzzer comes with clang. ThreadSanitizer
# keeps the default compiler.
tarvelo_sanitizer_compilers() {
    case $1 in
        realtime) printf '%s\n' -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 ;;
        address)  printf '%s\n' -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 ;;
    esac
}

# Builds the unit tests with a sanitizer (address, thread or realtime) in a
# build directory of their own, build-<sanitizer>, and runs the tests whose
# names match a ctest regular expression there, as many at a time as there are
# cores. A third argument names the only unit-test files that build compiles
# (TARVELO_UNIT_TEST_FILES, e.g. "ConcurrencyTest;SoakTest"). The sanitizer's
# options come from the environment (ASAN_OPTIONS, TSAN_OPTIONS, RTSAN_OPTIONS).
tarvelo_sanitized_tests() {
    local sanitizer=$1 pattern=$2 files=${3:-}
    local dir="$TARVELO_ROOT/build-$sanitizer"
    if [ ! -f "$dir/build.ninja" ] \
       || ! grep -qxF "TARVELO_UNIT_TEST_FILES:STRING=$files" "$dir/CMakeCache.txt"; then
        local compilers; mapfile -t compilers < <(tarvelo_sanitizer_compilers "$sanitizer")
        [ -f "$dir/build.ninja" ] || tarvelo_log "configuring $dir: its first build compiles the framework and the tests with the $sanitizer sanitizer"
        cmake -S "$TARVELO_ROOT" -B "$dir" -G Ninja -DTARVELO_JUCE_DIR="$TARVELO_JUCE_DIR" \
              "${compilers[@]}" -DTARVELO_UNIT_TEST_FILES="$files" \
              -DTARVELO_SANITIZER="$sanitizer" -DTARVELO_BUILD_BENCHMARKS=OFF >/dev/null || return 1
    fi
    cmake --build "$dir" --target tarvelo-tests --parallel "$(nproc)" || return 1
    ctest --test-dir "$dir" --output-on-failure --timeout 600 --parallel "$(nproc)" --no-tests=error -R "$pattern"
}

# Fuzzes one target of the AddressSanitizer build (tests/fuzz) for a number of
# seconds, starting from its seeds and the inputs kept from earlier finds. The
# corpus grows in a scratch folder; a find stops the run and is left in
# build-address/fuzz-finds/ to be fixed and kept under tests/fuzz/regressions.
tarvelo_fuzz() {
    local name=$1 seconds=$2
    local dir="$TARVELO_ROOT/build-address" fuzz="$TARVELO_ROOT/tests/fuzz"
    cmake --build "$dir" --target "tarvelo-fuzz-$name" --parallel "$(nproc)" || return 1
    local work; work=$(mktemp -d)
    mkdir -p "$work/corpus" "$dir/fuzz-finds"
    cp "$fuzz/corpus/$name"/* "$work/corpus/"
    [ -d "$fuzz/regressions/$name" ] && cp "$fuzz/regressions/$name"/* "$work/corpus/"
    local status=0 dict=()
    [ -f "$fuzz/$name.dict" ] && dict=("-dict=$fuzz/$name.dict")
    "$dir/tests/fuzz/tarvelo-fuzz-$name" "$work/corpus" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 -artifact_prefix="$dir/fuzz-finds/$name-" \
        "${dict[@]}" >"$work/log" 2>&1 || status=$?
    local runs; runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$work/log" >&2
        tarvelo_log "fuzzing $name found a fault (inputs in $dir/fuzz-finds)"
    else
        tarvelo_log "fuzzed $name for ${seconds} s: ${runs:-?} executions, $(find "$work/corpus" -type f | wc -l) inputs in the corpus"
    fi
    rm -rf "$work"
    return "$status"
}

# Runs a stage of scripts/test (name, then the command) and notes how long it
# took; tarvelo_stage_summary lists them at the end, the figures docs/ci.md
# gives.
tarvelo_stage_times=()
# Fails, naming each place, where a C++ file of the repository is not laid
# out as .clang-format says.
tarvelo_check_format() {
    git -C "$TARVELO_ROOT" ls-files -z '*.cpp' '*.h' \
        | (cd "$TARVELO_ROOT" && xargs -0 clang-format --dry-run -Werror)
}

tarvelo_stage() {
    local name=$1 start=$SECONDS status=0
    shift
    tarvelo_log "stage $name"
    "$@" || status=$?
    tarvelo_stage_times+=("$(printf '%-20s %3d min %02d s' "$name" $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)))")
    [ "$status" -eq 0 ] || tarvelo_log "stage $name failed after $((SECONDS - start)) s"
    return "$status"
}

tarvelo_stage_summary() {
    local line
    tarvelo_log "stage times:"
    for line in "${tarvelo_stage_times[@]}"; do tarvelo_log "  $line"; done
    tarvelo_log "  $(printf '%-20s %3d min %02d s' total $((SECONDS / 60)) $((SECONDS % 60)))"
}
