#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the shell and runs it (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brix
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "no display: running under Xvfb (xvfb-run); screenshot with: import -window root shot.png" >&2
    exec xvfb-run -a -s "-screen 0 1920x1080x24" build/default/src/brix
fi
exec build/default/src/brix
