#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: optimised, then under the sanitizers; then
# validates the release VST3 with pluginval (when it is beside the repository) and runs the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
JOBS="$(nproc)"
for preset in release asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$JOBS"
  xvfb-run -a ctest --preset "$preset" -j "$JOBS"
done
bash tools/pluginval.sh
bash tools/fuzz.sh
