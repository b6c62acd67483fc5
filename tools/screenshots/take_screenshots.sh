#!/usr/bin/env bash
# Renders the main window at the small, medium and large screen classes into PNG
# files for review. Usage: tools/screenshots/take_screenshots.sh [output-folder]
# Builds the runner in BUILD_DIR (default: build/). Uses Xvfb when it is
# installed (OpenGL through Mesa's software renderer), else Qt's offscreen platform
# with the software renderer, which cannot draw the 3-D wavefront map: the runner
# then says so and skips the chart cards' shots. The
# program runs in a temporary data folder, so nothing of the user's is touched.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$build/screenshots}")"

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target screenshots --parallel "${JOBS:-8}"

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p "$out"
export XDG_DATA_HOME="$data" BRENVIK_SCREENSHOT_DIR="$out"

runner="$build/tools/screenshots/screenshots"
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1920x1200x24" \
    env QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl LIBGL_ALWAYS_SOFTWARE=1 "$runner"
else
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$runner"
fi
echo "Screenshots in $out"
