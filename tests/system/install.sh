#!/usr/bin/env bash
# `cmake --install` into a private home and prefix: the app and tarvelo-cli
# land in PREFIX/bin, tarvelo-cli's bash completion in
# PREFIX/share/bash-completion/completions, the VST3 and LV2 bundles in
# ~/.vst3 and ~/.lv2, and lilv finds the installed LV2 plug-in there. A second
# install replaces the bundles whole. Then `scripts/install` as a new user
# runs it (a home made from /etc/skel, PATH without ~/.local/bin): it says
# that a new login shell has tarvelo-cli, and one does; with a profile that
# does not add ~/.local/bin, it says how to add it.
set -uo pipefail
build_dir=$1 uri=$2
# The framework's source stays where the build found it, whatever HOME is.
export TARVELO_CACHE=${TARVELO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvelo}
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
use_private_home
unset TARVELO_VST3_DIR TARVELO_LV2_DIR DESTDIR
prefix="$tarvelo_work/prefix"
install_script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install"

cmake --install "$build_dir" --prefix "$prefix" >"$tarvelo_work/install.log" 2>&1 \
    || fail "cmake --install failed: $(tail -n 5 "$tarvelo_work/install.log")"

[ -x "$prefix/bin/Tarvelo" ] || fail "no app at $prefix/bin/Tarvelo"
[ -x "$prefix/bin/tarvelo-cli" ] || fail "no tarvelo-cli at $prefix/bin/tarvelo-cli"
"$prefix/bin/tarvelo-cli" --version | grep '^tarvelo-cli ' >/dev/null || fail "the installed tarvelo-cli does not run"
completion="$prefix/share/bash-completion/completions/tarvelo-cli"
[ -f "$completion" ] || fail "no bash completion at $completion"
# shellcheck disable=SC2016 # expanded by the inner shell
offered=$(bash -c 'source "$1" && COMP_WORDS=(tarvelo-cli snapshot --z) COMP_CWORD=2 && _tarvelo_cli 2>/dev/null; echo "${COMPREPLY[*]}"' \
          bash "$completion")
[ "$offered" = "--zoom" ] || fail "the installed completion offers '$offered' for 'tarvelo-cli snapshot --z'"
[ -f "$HOME/.vst3/Tarvelo.vst3/Contents/x86_64-linux/Tarvelo.so" ] || fail "no VST3 bundle in $HOME/.vst3"
[ -f "$HOME/.vst3/Tarvelo.vst3/Contents/Resources/moduleinfo.json" ] || fail "the VST3 bundle lacks its module info"
for file in manifest.ttl dsp.ttl libTarvelo.so; do
    [ -f "$HOME/.lv2/Tarvelo.lv2/$file" ] || fail "the LV2 bundle in $HOME/.lv2 lacks $file"
done

if command -v lv2ls >/dev/null; then
    LV2_PATH="$HOME/.lv2" lv2ls | grep -x "$uri" >/dev/null || fail "lv2ls does not find $uri in $HOME/.lv2"
fi

touch "$HOME/.lv2/Tarvelo.lv2/stale.ttl"
cmake --install "$build_dir" --prefix "$prefix" >>"$tarvelo_work/install.log" 2>&1 || fail "the second install failed"
[ ! -e "$HOME/.lv2/Tarvelo.lv2/stale.ttl" ] || fail "the second install kept a file the build does not make"
echo "installed $prefix/bin/Tarvelo, $prefix/bin/tarvelo-cli, its completion, $HOME/.vst3/Tarvelo.vst3 and $HOME/.lv2/Tarvelo.lv2"

# --- scripts/install as a new user ---------------------------------------------
[ -f /etc/skel/.profile ] || skip "no /etc/skel/.profile to make a new user's home from"
# A shell with the PATH a new user's login gives (without ~/.local/bin, which
# does not exist yet), then the script, which builds nothing new here.
new_user_install() {
    env -i HOME="$HOME" USER="${USER:-tarvelo}" LOGNAME="${USER:-tarvelo}" TERM=dumb \
        PATH=/usr/local/bin:/usr/bin:/bin TARVELO_CACHE="$TARVELO_CACHE" TARVELO_BUILD_DIR="$build_dir" \
        bash "$install_script" >"$tarvelo_work/scripts-install.log" 2>&1 \
        || fail "scripts/install failed: $(tail -n 5 "$tarvelo_work/scripts-install.log")"
}
# shellcheck disable=SC2016 # expanded by the login shell
login_shell_runs() {
    env -i HOME="$HOME" USER="${USER:-tarvelo}" LOGNAME="${USER:-tarvelo}" TERM=dumb bash -l -c 'tarvelo-cli --version' </dev/null 2>&1
}

rm -rf "$HOME" && mkdir -p "$HOME" && cp -R /etc/skel/. "$HOME/"
new_user_install
[ -x "$HOME/.local/bin/tarvelo-cli" ] || fail "scripts/install put no tarvelo-cli in ~/.local/bin"
[ -f "$HOME/.local/share/bash-completion/completions/tarvelo-cli" ] \
    || fail "scripts/install put no completion in ~/.local/share/bash-completion/completions"
grep -q 'a new login shell has it' "$tarvelo_work/scripts-install.log" \
    || fail "scripts/install did not say that a new login shell has ~/.local/bin: $(tail -n 3 "$tarvelo_work/scripts-install.log")"
version=$(login_shell_runs) || fail "a new login shell does not run tarvelo-cli: $version"
case $version in tarvelo-cli\ *) ;; *) fail "a new login shell's tarvelo-cli --version printed: $version" ;; esac
echo "scripts/install, then a new login shell: $version"

# A profile that leaves PATH alone: the script says how to add the folder.
printf 'PATH=/usr/local/bin:/usr/bin:/bin\n' >"$HOME/.profile"
new_user_install
grep -qF "echo 'PATH=\"$HOME/.local/bin:\$PATH\"' >> ~/.profile" "$tarvelo_work/scripts-install.log" \
    || fail "scripts/install did not say how to put ~/.local/bin on PATH: $(tail -n 3 "$tarvelo_work/scripts-install.log")"
echo "without ~/.local/bin in the profile, scripts/install says how to add it"
