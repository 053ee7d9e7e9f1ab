#!/usr/bin/env bash
# Builds and runs the faceplate renderer: one PNG per pad mode and one per page, in the given
# folder (build/faceplate by default), at the given scale (1 by default). The pictures are the same on
# every machine with the DejaVu fonts installed (fonts-dejavu-core, which tools/install-deps.sh installs).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/faceplate}"
scale="${2:-1}"
export CCACHE_SLOPPINESS=time_macros
cmake --preset release >/dev/null
cmake --build --preset release --target render-faceplate
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" xvfb-run -a build/release/tools/render-faceplate/render-faceplate "$out" "$scale"
