#!/usr/bin/env bash
# The Windows installer (scripts/package --windows) under Wine, in a fresh
# prefix on a private X server, used as a Windows user would use it:
# - the zip and the installed folder carry the GNU AGPL 3 and the notices of
#   every library compiled in;
# - a silent install (/S) puts the app, tarvelo-cli and the licence files
#   in C:\Program Files\Tarvelo, the VST3 bundle in the system-wide VST3
#   folder and a Start-menu entry for every user, each file the same as in
#   the zip; Programs and Features lists it (the uninstall key's values);
# - the installed app opens its window with the editor and writes its
#   settings to %APPDATA%\Tarvelo;
# - the VST3 host check built for Windows finds the installed bundle in the
#   default VST3 folders and renders with it as the Linux renderer does;
# - "Add tarvelo-cli to PATH" is off by default (the system Path stays as it
#   was); /ADDTOPATH appends the install folder once, and a command prompt
#   then runs tarvelo-cli from anywhere; an update without it takes it out;
# - the uninstall command the registry gives, run silently, removes every
#   installed file, the menu entry, the uninstall key and the Path entry, and
#   keeps the user's settings.
set -uo pipefail
build_dir=$1 host_check=$2 linux_cli=$3 signal_tool=$4 bounds_tool=$5 catalogue=$6 prefix=$7
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=wine.sh
source "$(dirname "$0")/wine.sh"
# shellcheck source=windows-app.sh
source "$(dirname "$0")/windows-app.sh"
# shellcheck source=windows-vst3-renders.sh
source "$(dirname "$0")/windows-vst3-renders.sh"
# shellcheck source=../../scripts/lib/deps.sh
source "$(dirname "$0")/../../scripts/lib/deps.sh"
# shellcheck source=../../scripts/lib/package.sh
source "$(dirname "$0")/../../scripts/lib/package.sh"
command -v makensis >/dev/null || fail "makensis is not installed (nsis): scripts/windows installs it"

packed=$(tarvelo_package_windows "$build_dir" "$tarvelo_work/out" 2>"$tarvelo_work/package.log") \
    || fail "packing failed: $(tail -n 20 "$tarvelo_work/package.log")"
installer=$(sed -n 1p <<<"$packed") zip=$(sed -n 2p <<<"$packed")
version=$(sed -n 's/^version=//p' "$build_dir/package-identity.txt")
case $installer in *"/Tarvelo-$version-windows-x64-setup.exe") ;; *) fail "the installer is named $installer" ;; esac
case $zip in *"/Tarvelo-$version-windows-x64.zip") ;; *) fail "the zip is named $zip" ;; esac
echo "packed $(basename "$installer") ($(du -k "$installer" | cut -f1) KiB) and $(basename "$zip") ($(du -k "$zip" | cut -f1) KiB)"

mkdir -p "$tarvelo_work/unzipped"
(cd "$tarvelo_work/unzipped" && cmake -E tar xf "$zip") || fail "the zip does not unpack"
unzipped="$tarvelo_work/unzipped/Tarvelo-$version"
[ -d "$unzipped" ] || fail "the zip holds no folder Tarvelo-$version: $(ls "$tarvelo_work/unzipped")"

# The licence files: the GNU AGPL 3 in full, and a record of every library
# compiled into the programs, each with its licence.
check_licence_files() {
    local folder=$1 where=$2 name
    { grep -q 'GNU AFFERO GENERAL PUBLIC LICENSE' "$folder/LICENSE.txt" 2>/dev/null \
        && grep -q 'END OF TERMS AND CONDITIONS' "$folder/LICENSE.txt"; } \
        || fail "$where: LICENSE.txt is not the full GNU AGPL 3"
    for name in 'JUCE' 'libpng' 'libjpeg' 'zlib' "GCC's C++ runtime (libstdc++, libgcc)" 'MinGW-w64 runtime (C runtime start-up, winpthreads)'; do
        grep -qF "==== $name" "$folder/COPYRIGHT.txt" || fail "$where: COPYRIGHT.txt has no record of $name"
    done
    grep -q 'GNU AFFERO GENERAL PUBLIC LICENSE' "$folder/COPYRIGHT.txt" || fail "$where: COPYRIGHT.txt lacks the licence"
    for name in Apache-2.0 GPL-2 GPL-3 LGPL-2.1; do
        [ -s "$folder/licences/$name.txt" ] || fail "$where: no licences/$name.txt, which COPYRIGHT.txt names"
    done
}
check_licence_files "$unzipped" "the zip"
echo "the zip carries the GNU AGPL 3 and the notices of JUCE, libpng, libjpeg, zlib and the MinGW-w64 and GCC runtimes"

start_xvfb 1600x1200
use_wine_prefix "$prefix"
drive_c="$WINEPREFIX/drive_c"
install_dir="$drive_c/Program Files/Tarvelo"
vst3_dir="$drive_c/Program Files/Common Files/VST3"
menu_entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvelo.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvelo'

# The value $1 of the uninstall key, or nothing (status 1) without the key.
uninstall_value() {
    run_windows reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' \
        | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# The system-wide Path, as the installer reads and writes it.
system_path() {
    run_windows reg query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /v Path 2>/dev/null \
        | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'
}

# Runs the installer silently with the arguments given and waits for all it started.
silent_install() {
    run_windows "$installer" /S "$@" >"$tarvelo_work/install.log" 2>&1 \
        || fail "the silent install $* failed: $(tail -n 5 "$tarvelo_work/install.log")"
    "$(dirname "$wine")/wineserver" -w
}
path_before=$(system_path)
[ -n "$path_before" ] || fail "the fresh prefix has no system Path"

# --- silent install ----------------------------------------------------------
# Whatever the installer started has ended before the files are looked at.
silent_install
[ "$(system_path)" = "$path_before" ] || fail "the install without /ADDTOPATH changed the Path: $(system_path)"

# Each file of the zip, installed unchanged where it belongs.
installed_files=()
while IFS= read -r -d '' file; do
    relative=${file#"$unzipped/"}
    case $relative in
        Tarvelo.vst3/*) installed="$vst3_dir/$relative" ;;
        *) installed="$install_dir/$relative" ;;
    esac
    cmp -s "$file" "$installed" || fail "$relative is not installed as in the zip (at ${installed#"$drive_c/"})"
    installed_files+=("$installed")
done < <(find "$unzipped" -type f -print0)
for relative in Tarvelo.exe tarvelo-cli.exe COPYRIGHT.txt LICENSE.txt Tarvelo.vst3/Contents/x86_64-win/Tarvelo.vst3 \
                Tarvelo.vst3/Contents/Resources/moduleinfo.json; do
    [ -f "$unzipped/$relative" ] || fail "the zip lacks $relative"
done
[ -f "$install_dir/Uninstall.exe" ] || fail "no uninstaller in C:\\Program Files\\Tarvelo"
check_licence_files "$install_dir" "the installed folder"
echo "the zip's ${#installed_files[@]} files installed byte for byte, and the uninstaller"
installed_files+=("$install_dir/Uninstall.exe" "$menu_entry")

# The Start-menu entry (for all users) opens the installed app.
[ -f "$menu_entry" ] || fail "no Start-menu entry Tarvelo.lnk for all users"
grep -qaF 'C:\Program Files\Tarvelo\Tarvelo.exe' "$menu_entry" \
    || fail "the Start-menu entry does not point at C:\\Program Files\\Tarvelo\\Tarvelo.exe"

# Programs and Features.
while IFS='|' read -r name expected; do
    value=$(uninstall_value "$name") || fail "no uninstall key $uninstall_key"
    [ "$value" = "$expected" ] || fail "the uninstall key's $name is '$value', not '$expected'"
done <<VALUES
DisplayName|Tarvelo
DisplayVersion|$version
Publisher|TarveloAudio
InstallLocation|C:\\Program Files\\Tarvelo
UninstallString|"C:\\Program Files\\Tarvelo\\Uninstall.exe"
QuietUninstallString|"C:\\Program Files\\Tarvelo\\Uninstall.exe" /S
VALUES
echo "Programs and Features lists Tarvelo $version by TarveloAudio"

# --- the installed app and plug-in ------------------------------------------
check_app_window 'C:\Program Files\Tarvelo\Tarvelo.exe' "$bounds_tool"
settings=$(app_settings_file) || exit 1
cp "$settings" "$tarvelo_work/settings.before"
echo "the installed app wrote ${settings#"$WINEPREFIX/"}"

check_vst3_renders "$host_check" --installed "$linux_cli" "$signal_tool" "$catalogue"
grep -qF 'installed bundle: C:\Program Files\Common Files\VST3\Tarvelo.vst3' "$tarvelo_work/host.log" \
    || fail "the host check did not find the bundle at C:\\Program Files\\Common Files\\VST3\\Tarvelo.vst3: $(head -n 3 "$tarvelo_work/host.log")"

# --- "Add tarvelo-cli to PATH", both ways ---------------------------------------
silent_install /ADDTOPATH
[ "$(system_path)" = "$path_before;C:\Program Files\Tarvelo" ] \
    || fail "/ADDTOPATH did not append C:\\Program Files\\Tarvelo to the Path: $(system_path)"
version_line=$(cd "$tarvelo_work" && run_windows cmd /c "tarvelo-cli --version" 2>&1 | tr -d '\r')
case $version_line in "tarvelo-cli $version"*) ;; *) fail "a command prompt does not find tarvelo-cli on the Path: $version_line" ;; esac
silent_install /ADDTOPATH
[ "$(system_path)" = "$path_before;C:\Program Files\Tarvelo" ] || fail "a second /ADDTOPATH install changed the Path again: $(system_path)"
silent_install
[ "$(system_path)" = "$path_before" ] || fail "an update without /ADDTOPATH kept the Path entry: $(system_path)"
silent_install /ADDTOPATH
echo "Add tarvelo-cli to PATH: off by default, on with /ADDTOPATH (cmd runs tarvelo-cli --version), off again with an update"

# --- silent uninstall ----------------------------------------------------------
quiet=$(uninstall_value QuietUninstallString)
[[ $quiet =~ ^\"([^\"]+)\"\ (.*)$ ]] || fail "the quiet uninstall command is not \"PROGRAM\" ARGUMENTS: $quiet"
# shellcheck disable=SC2086 # the arguments are separate words
run_windows "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]} >"$tarvelo_work/uninstall.log" 2>&1 \
    || fail "the silent uninstall failed: $(tail -n 5 "$tarvelo_work/uninstall.log")"
# The uninstaller runs on from a copy of itself (so that it can remove its
# own file), which ends with the prefix's last program.
"$(dirname "$wine")/wineserver" -w

for file in "${installed_files[@]}"; do
    [ ! -e "$file" ] || fail "the uninstall left ${file#"$drive_c/"}"
done
[ ! -e "$install_dir" ] || fail "the uninstall left C:\\Program Files\\Tarvelo: $(ls -A "$install_dir")"
[ ! -e "$vst3_dir/Tarvelo.vst3" ] || fail "the uninstall left the VST3 bundle"
if run_windows reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "the uninstall left the key $uninstall_key"
fi
cmp -s "$tarvelo_work/settings.before" "$settings" || fail "the uninstall changed or removed the user's settings"
[ "$(system_path)" = "$path_before" ] || fail "the uninstall did not give the Path back as it was: $(system_path)"
echo "the silent uninstall removed every installed file and the uninstall key, and kept ${settings#"$WINEPREFIX/"}"
