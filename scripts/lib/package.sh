# shellcheck shell=bash
# Packs a finished build into the Debian package `tarvelo`: the standalone app
# as /usr/bin/tarvelo with a desktop entry, tarvelo-cli with its bash
# completion, and the VST3 and LV2
# bundles where Linux hosts look for system-wide plug-ins (/usr/lib/vst3,
# /usr/lib/lv2). Its dependencies are computed from the binaries by
# dpkg-shlibdeps. Sourced after deps.sh; needs dpkg-dev (and binutils' strip).

# tarvelo_package BUILD_DIR OUT_DIR: writes OUT_DIR/tarvelo_VERSION_ARCH.deb
# and prints its path.
tarvelo_package() {
    local build=$1 out=$2
    local version arch
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    arch=$(dpkg --print-architecture)
    [ -n "$version" ] || { tarvelo_log "no project version in $build/CMakeCache.txt"; return 1; }

    local artefacts="$build/Tarvelo_artefacts/Release"
    local app="$artefacts/Standalone/Tarvelo" cli="$build/tools/tarvelo-cli"
    local vst3="$artefacts/VST3/Tarvelo.vst3" lv2="$artefacts/LV2/Tarvelo.lv2"
    local missing
    for missing in "$app" "$cli" "$vst3" "$lv2"; do
        [ -e "$missing" ] || { tarvelo_log "build first: $missing is missing"; return 1; }
    done

    local work; work=$(mktemp -d)
    local root="$work/root" doc="$work/root/usr/share/doc/tarvelo"
    local completions="$root/usr/share/bash-completion/completions"
    mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/lib/vst3" "$root/usr/lib/lv2" \
             "$root/usr/share/applications" "$root/usr/share/man/man1" "$completions" "$doc"

    install -m 0755 "$app" "$root/usr/bin/tarvelo"
    install -m 0755 "$cli" "$root/usr/bin/tarvelo-cli"
    cp -R "$vst3" "$root/usr/lib/vst3/"
    cp -R "$lv2" "$root/usr/lib/lv2/"
    install -m 0644 "$TARVELO_ROOT/packaging/tarvelo.desktop" "$root/usr/share/applications/tarvelo.desktop"
    # Printed by the program from the table its help comes from.
    if ! "$cli" completion bash >"$completions/tarvelo-cli"; then
        rm -rf "$work"
        tarvelo_log "$cli could not print its bash completion"
        return 1
    fi
    chmod 0644 "$completions/tarvelo-cli"
    local page
    for page in tarvelo tarvelo-cli; do
        sed "s/@VERSION@/$version/" "$TARVELO_ROOT/packaging/$page.1" | gzip -9n > "$root/usr/share/man/man1/$page.1.gz"
    done
    # The libraries the binaries link, as dpkg-shlibdeps finds them below;
    # the notices are written once the dependencies are known.
    printf 'tarvelo (%s) unstable; urgency=medium\n\n  * Built from the project'"'"'s source tree.\n\n -- %s  %s\n' \
        "$version" "$(tarvelo_package_maintainer)" "$(date -R)" | gzip -9n > "$doc/changelog.gz"

    # Plug-in libraries are loaded, not executed; everything is stripped as
    # Debian's own packages are.
    find "$root/usr/lib" -type f -exec chmod 0644 {} +
    find "$root/usr/lib" -type d -exec chmod 0755 {} +
    local binaries=("$root/usr/bin/tarvelo" "$root/usr/bin/tarvelo-cli"
                    "$root/usr/lib/vst3/Tarvelo.vst3/Contents/"*/Tarvelo.so "$root/usr/lib/lv2/Tarvelo.lv2/"*.so)
    local binary
    for binary in "${binaries[@]}"; do
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$binary"
    done

    # dpkg-shlibdeps reads a control file of a source package; a minimal one
    # in the scratch folder is enough.
    mkdir -p "$work/debian"
    printf 'Source: tarvelo\n\nPackage: tarvelo\nArchitecture: any\n' > "$work/debian/control"
    local depends
    if ! depends=$(cd "$work" && dpkg-shlibdeps -O "${binaries[@]/#/-e}" 2>"$work/shlibdeps.log"); then
        cat "$work/shlibdeps.log" >&2
        rm -rf "$work"
        return 1
    fi
    depends=$(sed -n 's/^shlibs:Depends=//p' <<<"$depends")
    local linked
    linked=$(tarvelo_linked_packages "$depends")
    # shellcheck disable=SC2086 # one package name a word
    tarvelo_write_notices "$build" "$doc/copyright" $linked || { rm -rf "$work"; return 1; }
    chmod 0644 "$doc/copyright"
    # The framework opens the X11 libraries (and JACK's, where it is there)
    # when the program runs rather than linking them, so dpkg-shlibdeps
    # cannot see them.
    local x11_libraries="libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2"
    rm -rf "$work/debian"
    [ -n "$depends" ] || { tarvelo_log "dpkg-shlibdeps found no dependencies"; rm -rf "$work"; return 1; }

    cat > "$root/DEBIAN/control" <<CONTROL
Package: tarvelo
Version: $version
Architecture: $arch
Maintainer: $(tarvelo_package_maintainer)
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends, $x11_libraries
Recommends: fonts-dejavu-core, libjack-jackd2-0 | libjack-0.125
Section: sound
Priority: optional
Description: audio clipper and soft-clip saturator
 Tarvelo shaves peaks cleanly at the end of a mix or master: three clip
 curves from hard to soft, oversampling up to 64 times with linear- or
 minimum-phase filters and honestly reported latency, and meters, a
 transfer curve, a waveform history and the gain reduction on screen.
 .
 This package holds the standalone application (tarvelo), the LV2 and
 VST3 plug-ins, and tarvelo-cli, which renders audio files through the
 same processor.
CONTROL

    (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
    chmod 0644 "$root/DEBIAN/md5sums" "$root/DEBIAN/control"

    mkdir -p "$out"
    local deb="$out/tarvelo_${version}_${arch}.deb"
    dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null || { rm -rf "$work"; return 1; }
    rm -rf "$work"
    echo "$deb"
}

# The C library and the compiler's runtime are the system's own; every other
# package a dependency list names (the first of alternatives) is a library
# linked into the binaries.
tarvelo_linked_packages() {
    tr ',' '\n' <<<"$1" | sed 's/|.*//; s/(.*//; s/[[:space:]]//g' | grep -v '^$' \
        | grep -vxE 'libc6|libstdc\+\+6|libgcc-s1' | sort -u
}

# tarvelo_write_notices BUILD_DIR OUT_FILE [[TITLE=]PACKAGE...]: Tarvelo's
# copyright notice, then the copyright record of the framework the build
# compiled (its Debian source package's) and of each installed Debian
# PACKAGE (once per source package, headed by TITLE or the package's name
# with the source package's name and version: where its corresponding source
# is), then the full text of the licence.
tarvelo_write_notices() {
    local build=$1 out=$2
    shift 2
    local juce
    juce=$(sed -n 's/^TARVELO_JUCE_DIR:PATH=//p' "$build/CMakeCache.txt")
    [ -f "$juce/debian/copyright" ] || { tarvelo_log "no copyright record of JUCE in '$juce/debian'"; return 1; }
    local juce_version
    juce_version=$(sed -n '1s/^juce (\([^)]*\)).*/\1/p' "$juce/debian/changelog")
    {
        cat "$TARVELO_ROOT/packaging/copyright"
        tarvelo_notice_section "JUCE" "juce $juce_version" "$juce/debian/copyright" || return 1
        local entry title package source seen=" "
        for entry in "$@"; do
            package=${entry##*=} title=${entry%=*}
            source=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$package" 2>/dev/null) \
                || { tarvelo_log "$package is not installed: its copyright record is needed"; return 1; }
            case $seen in *" ${source%% *} "*) continue ;; esac
            seen+="${source%% *} "
            tarvelo_notice_section "$title" "$source" "/usr/share/doc/$package/copyright" || return 1
        done
        printf '\n==== The GNU Affero General Public License, version 3 ====\n\n'
        cat "$TARVELO_ROOT/LICENSE"
    } >"$out"
}

# tarvelo_notice_section NAME "SOURCE VERSION" FILE: one library's record.
tarvelo_notice_section() {
    [ -f "$3" ] || { tarvelo_log "no copyright record $3"; return 1; }
    printf '\n==== %s (Debian source package %s) ====\n\n' "$1" "$2"
    cat "$3"
}

# The libraries compiled into the Windows programs besides the framework,
# as TITLE=PACKAGE: libpng and libjpeg are cross-built from the source
# packages of the installed ones; zlib, GCC's C++ runtime and the MinGW-w64
# runtime come from the MinGW packages the Windows set-up installs.
tarvelo_windows_linked=(
    "libpng=libpng16-16"
    "libjpeg (libjpeg-turbo)=libjpeg62-turbo"
    "zlib (MinGW build)=libz-mingw-w64-dev"
    "GCC's C++ runtime (libstdc++, libgcc) for MinGW-w64=gcc-mingw-w64-base"
    "MinGW-w64 runtime (C runtime start-up, winpthreads)=mingw-w64-x86-64-dev"
)

# tarvelo_windows_licences BUILD_DIR STAGE: the licence files of the Windows
# downloads, with CR LF line ends (for Notepad and the installer's licence
# page): COPYRIGHT.txt, the notices of Tarvelo and of every library compiled
# in; LICENSE.txt, the GNU AGPL 3; licences/, the texts the notices name
# without giving them, from the build machine's common licences.
tarvelo_windows_licences() {
    local build=$1 stage=$2 notices
    notices=$(mktemp) || return 1
    tarvelo_write_notices "$build" "$notices" "${tarvelo_windows_linked[@]}" || { rm -f "$notices"; return 1; }
    sed 's/$/\r/' "$notices" >"$stage/COPYRIGHT.txt"
    rm -f "$notices"
    sed 's/$/\r/' "$TARVELO_ROOT/LICENSE" >"$stage/LICENSE.txt"
    mkdir -p "$stage/licences"
    local licence
    for licence in Apache-2.0 GPL-2 GPL-3 LGPL-2.1; do
        [ -f "/usr/share/common-licenses/$licence" ] || { tarvelo_log "no /usr/share/common-licenses/$licence"; return 1; }
        sed 's/$/\r/' "/usr/share/common-licenses/$licence" >"$stage/licences/$licence.txt"
    done
}

# Who the package names as its maintainer; TARVELO_PACKAGE_MAINTAINER
# overrides it (e.g. "Name <address>").
tarvelo_package_maintainer() {
    echo "${TARVELO_PACKAGE_MAINTAINER:-TarveloAudio <packages@tarvelo.invalid>}"
}

# tarvelo_package_windows BUILD_DIR OUT_DIR: packs a finished Windows build
# (scripts/windows --build-only) for users: the installer
# OUT_DIR/PRODUCT-VERSION-windows-x64-setup.exe, made by NSIS from
# packaging/windows/Tarvelo.nsi, and OUT_DIR/PRODUCT-VERSION-windows-x64.zip,
# the same files in a folder for those who do not install. Prints both paths.
# Needs makensis (nsis) and MinGW's binutils, which tarvelo_setup_windows
# installs.
tarvelo_package_windows() {
    local build=$1 out=$2
    local identity="$build/package-identity.txt"
    [ -f "$identity" ] || { tarvelo_log "no $identity: configure and build the Windows tree first (scripts/windows --build-only)"; return 1; }
    local product version publisher
    product=$(sed -n 's/^product=//p' "$identity")
    version=$(sed -n 's/^version=//p' "$identity")
    publisher=$(sed -n 's/^publisher=//p' "$identity")
    { [ -n "$product" ] && [ -n "$version" ] && [ -n "$publisher" ]; } \
        || { tarvelo_log "$identity lacks the product, version or publisher"; return 1; }

    local artefacts="$build/Tarvelo_artefacts/Release"
    local app="$artefacts/Standalone/$product.exe" cli="$build/tools/tarvelo-cli.exe"
    local vst3="$artefacts/VST3/$product.vst3"
    local missing
    for missing in "$app" "$cli" "$vst3/Contents/x86_64-win/$product.vst3" "$vst3/Contents/Resources/moduleinfo.json"; do
        [ -e "$missing" ] || { tarvelo_log "build first: $missing is missing"; return 1; }
    done

    # Both packages hold this folder's files: the zip as they are, the
    # installer spread over Program Files and the VST3 folder.
    local work; work=$(mktemp -d)
    local stage="$work/$product-$version"
    mkdir -p "$stage"
    cp -R "$vst3" "$stage/"
    # The symbol tables only make the download larger; the plug-in's exports
    # are a table of their own and stay.
    local strip=x86_64-w64-mingw32-strip
    if ! "$strip" --strip-unneeded -o "$stage/$product.exe" "$app" \
       || ! "$strip" --strip-unneeded -o "$stage/tarvelo-cli.exe" "$cli" \
       || ! "$strip" --strip-unneeded "$stage/$product.vst3/Contents/x86_64-win/$product.vst3"; then
        rm -rf "$work"
        tarvelo_log "could not strip the Windows programs"
        return 1
    fi
    if ! tarvelo_windows_licences "$build" "$stage"; then
        rm -rf "$work"
        return 1
    fi

    if ! mkdir -p "$out" || ! out=$(cd "$out" && pwd); then
        rm -rf "$work"
        return 1
    fi
    local base="$out/$product-$version-windows-x64"
    rm -f "$base-setup.exe" "$base.zip"
    if ! makensis -V2 -WX -INPUTCHARSET UTF8 \
            "-DPRODUCT=$product" "-DVERSION=$version" "-DPUBLISHER=$publisher" \
            "-DSTAGE=$stage" "-DOUTFILE=$base-setup.exe" \
            "$TARVELO_ROOT/packaging/windows/Tarvelo.nsi" >"$work/makensis.log" 2>&1; then
        tail -n 30 "$work/makensis.log" >&2
        rm -rf "$work" "$base-setup.exe"
        tarvelo_log "makensis could not make the installer"
        return 1
    fi
    if ! (cd "$work" && cmake -E tar cf "$base.zip" --format=zip "$product-$version"); then
        rm -rf "$work" "$base.zip"
        tarvelo_log "could not make the zip"
        return 1
    fi
    rm -rf "$work"
    echo "$base-setup.exe"
    echo "$base.zip"
}
