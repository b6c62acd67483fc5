#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
# Without a display it runs on the offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec "${BUILD_DIR:-$root/build}/app/Brenvik-Solo-Duzurarov" "$@"
