#!/usr/bin/env bash
# Packs the build as the Debian package `tarvelo`, checks it with lintian (no
# errors; warnings are shown), unpacks it into a throwaway root and finds each
# product where Linux looks for it: the app and tarvelo-cli in /usr/bin, the
# LV2 plug-in by lilv in /usr/lib/lv2, the VST3 bundle in /usr/lib/vst3, the
# desktop entry and the manual pages; the copyright file carries the licence
# and the notices of every library the binaries link.
set -uo pipefail
build_dir=$1 uri=$2
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=../../scripts/lib/deps.sh
source "$(dirname "$0")/../../scripts/lib/deps.sh"
# shellcheck source=../../scripts/lib/package.sh
source "$(dirname "$0")/../../scripts/lib/package.sh"
command -v lintian >/dev/null || skip "lintian is not installed"

deb=$(tarvelo_package "$build_dir" "$tarvelo_work/out" 2>"$tarvelo_work/package.log") \
    || fail "packing failed: $(tail -n 5 "$tarvelo_work/package.log")"
[ "$(dpkg-deb -f "$deb" Package)" = tarvelo ] || fail "the package is not named tarvelo"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libasound2 libfreetype6 libx11-6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

lintian --no-tag-display-limit "$deb" >"$tarvelo_work/lintian.log" 2>&1
grep -v 'root privileges' "$tarvelo_work/lintian.log"
! grep -q '^E: ' "$tarvelo_work/lintian.log" || fail "lintian reports errors"

root="$tarvelo_work/root"
dpkg-deb -x "$deb" "$root" || fail "the package does not unpack"
for file in usr/bin/tarvelo usr/bin/tarvelo-cli; do
    [ -x "$root/$file" ] || fail "no executable /$file"
done
for file in usr/lib/vst3/Tarvelo.vst3/Contents/x86_64-linux/Tarvelo.so usr/lib/vst3/Tarvelo.vst3/Contents/Resources/moduleinfo.json \
            usr/lib/lv2/Tarvelo.lv2/manifest.ttl usr/share/applications/tarvelo.desktop \
            usr/share/man/man1/tarvelo.1.gz usr/share/man/man1/tarvelo-cli.1.gz usr/share/doc/tarvelo/copyright \
            usr/share/bash-completion/completions/tarvelo-cli; do
    [ -f "$root/$file" ] || fail "no /$file"
done
# The copyright file: the licence in full, and a record of every library the
# binaries link (each shared library's Debian source package, found from the
# binaries themselves, and the framework and codecs by name).
copyright="$root/usr/share/doc/tarvelo/copyright"
{ grep -q 'GNU AFFERO GENERAL PUBLIC LICENSE' "$copyright" && grep -q 'END OF TERMS AND CONDITIONS' "$copyright"; } \
    || fail "the copyright file lacks the full text of the GNU AGPL 3"
for name in JUCE libpng libjpeg zlib FLAC Ogg Vorbis; do
    grep -qi "^==== .*$name\|^Upstream-Name: .*$name" "$copyright" || fail "the copyright file has no record of $name"
done
needed=$(find "$root/usr/bin" "$root/usr/lib" -type f \( -perm -u+x -o -name '*.so' \) -exec objdump -p {} + 2>/dev/null \
    | sed -n 's/^ *NEEDED *//p' | sort -u)
[ -n "$needed" ] || fail "objdump finds no shared library the binaries link"
for library in $needed; do
    path=$(ldconfig -p | awk -v l="$library" '$1 == l && /x86-64|64bit/ { print $NF; exit }')
    [ -n "$path" ] || path=$(ldconfig -p | awk -v l="$library" '$1 == l { print $NF; exit }')
    # Debian 12 registers some libraries under /lib, others under /usr/lib.
    real=$(readlink -f "$path")
    package=$({ dpkg -S "$real" || dpkg -S "${real#/usr}"; } 2>/dev/null | sed -n 1p | cut -d: -f1)
    [ -n "$package" ] || fail "no Debian package holds $library, which the binaries link"
    case $package in libc6 | libstdc++6 | libgcc-s1) continue ;; esac
    source=$(dpkg-query -W -f='${source:Package}' "$package")
    grep -q "^==== .*(Debian source package $source " "$copyright" \
        || fail "the copyright file has no record of $package ($source), whose $library the binaries link"
done
grep -qx 'complete -F _tarvelo_cli tarvelo-cli' "$root/usr/share/bash-completion/completions/tarvelo-cli" \
    || fail "the bash completion does not complete tarvelo-cli"
grep -qx 'Exec=tarvelo %f' "$root/usr/share/applications/tarvelo.desktop" \
    || fail "the desktop entry does not start tarvelo with the file it is given"
grep -q '^MimeType=.*audio/flac;' "$root/usr/share/applications/tarvelo.desktop" \
    || fail "the desktop entry does not offer Tarvelo for audio files"

if command -v lv2ls >/dev/null; then
    LV2_PATH="$root/usr/lib/lv2" lv2ls | grep -x "$uri" >/dev/null || fail "lv2ls does not find $uri in the package's /usr/lib/lv2"
fi
"$root/usr/bin/tarvelo-cli" params --json >"$tarvelo_work/params.json" || fail "the packaged tarvelo-cli does not run"
# As many as the golden list of the parameters hosts see.
python3 -c 'import json, sys; assert len(json.load(open(sys.argv[1]))) == len(json.load(open(sys.argv[2])))' \
    "$tarvelo_work/params.json" "$(dirname "$0")/../golden/parameters.json" \
    || fail "the packaged tarvelo-cli does not list the parameters"
echo "packed $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB); lintian shows no errors"
