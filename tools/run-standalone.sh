#!/usr/bin/env bash
# Installs what is needed, builds the standalone app and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake --preset release
cmake --build --preset release --target Korvane_Standalone -j "$(nproc)"
exec build/release/Korvane_artefacts/Release/Standalone/Korvane
