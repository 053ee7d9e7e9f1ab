#!/usr/bin/env bash
# Builds the state fuzzer with clang and runs it for a bounded time (FUZZ_SECONDS, 30 by default),
# starting from real states. Skipped with a note where clang or its libFuzzer runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput (const unsigned char*, unsigned long) { return 0; }' > "$probe/probe.cpp"
if ! command -v clang++ >/dev/null 2>&1 || ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "Skipping the state fuzzer: clang++ with libFuzzer is not installed."
  exit 0
fi
export CCACHE_SLOPPINESS=time_macros
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
corpus=build/fuzz/corpus
mkdir -p "$corpus"
# HOME stays away from the musician's own folder for anything the states name with "~".
export HOME="$probe"
build/fuzz/tests/fuzz/korvane_state_seeds "$corpus"
build/fuzz/tests/fuzz/korvane_state_fuzz -max_total_time="${FUZZ_SECONDS:-30}" -timeout=20 -rss_limit_mb=3000 \
  -print_final_stats=1 "$corpus"
