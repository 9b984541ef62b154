#!/usr/bin/env bash
# The Windows app under Wine on a private X server: it opens a window titled
# "Tarvelo" showing the editor at 100 % (found on a screenshot of that window
# by its background colour, with each display's panel where the layout puts
# it), quits through its close button, and leaves its settings file, with the
# processor's state, in the prefix's application-data folder.
set -uo pipefail
app=$1 bounds_tool=$2 prefix=$3
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=wine.sh
source "$(dirname "$0")/wine.sh"
# shellcheck source=windows-app.sh
source "$(dirname "$0")/windows-app.sh"

start_xvfb 1600x1200
use_wine_prefix "$prefix"
check_app_window "$app" "$bounds_tool"
settings=$(app_settings_file) || exit 1
echo "settings written to ${settings#"$WINEPREFIX/"}"
