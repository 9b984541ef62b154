#!/usr/bin/env bash
# Tarvelo.exe's resources, as MinGW's windres reads them back out of the
# executable: exactly one version record (the framework's own would be a
# second), with the product's strings, the manifest, and no icon.
set -uo pipefail
app=$1
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
windres=$(command -v x86_64-w64-mingw32-windres) || skip "MinGW's windres is not installed"
resources="$tarvelo_work/resources.rc"

"$windres" --input-format=coff --output-format=rc -i "$app" -o "$resources" \
    || fail "windres could not read the resources of $app"

count() { grep -cE "$1" "$resources"; }

[ "$(count 'VERSIONINFO')" = 1 ] || fail "$(count 'VERSIONINFO') version records, not one"
[ "$(count '^ *FILEVERSION 0, *1, *0, *0')" = 1 ] || fail "the fixed file version is not 0.1.0.0: $(grep FILEVERSION "$resources")"
# windres leaves out a fixed product version of 0.0.0.0.
[ "$(count '^ *PRODUCTVERSION')" = 0 ] || [ "$(count '^ *PRODUCTVERSION 0, *0, *0, *0')" = 1 ] \
    || fail "the fixed product version is not 0.0.0.0: $(grep PRODUCTVERSION "$resources")"
[ "$(count 'BLOCK "040904[Ee]4"')" = 1 ] || fail "no single string table for 0409 with code page 1252"
grep -qE 'VALUE "Translation", 0x0?409, (1252|0x0?4[Ee]4)$' "$resources" || fail "the translation entry is not 0x0409, 0x04E4"
while IFS='|' read -r key value; do
    grep -qxF "      VALUE \"$key\", \"$value\"" "$resources" \
        || fail "the version record's $key is not \"$value\": $(grep -F "\"$key\"" "$resources")"
done <<'STRINGS'
CompanyName|TarveloAudio
FileDescription|Tarvelo
FileVersion|0.1.0
ProductName|Tarvelo
ProductVersion|0.1.0
STRINGS

# The manifest is resource 1 of type 24; windres prints its text as quoted
# pieces with the quotes inside doubled.
[ "$(count '^1 24 ')" = 1 ] || fail "no manifest (resource 1 of type 24)"
manifest=$(sed -n '/^1 24 /,/^END/p' "$resources" | sed -n 's/^ *"\(.*\)"$/\1/p' | tr -d '\n' | sed 's/""/"/g; s/\\n//g')
for part in 'level="asInvoker"' 'uiAccess="false"' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
    grep -qF "$part" <<<"$manifest" || fail "the manifest lacks $part: $manifest"
done
grep -qiE '^/\* Type: (icon|group_icon)' "$resources" && fail "the executable carries an icon"
echo "one version record with the product's strings, the manifest, no icon"
