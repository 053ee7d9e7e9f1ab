#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, 30 by default)
# from its seed corpus. Skipped with a note where clang or its libFuzzer runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput (const unsigned char*, unsigned long) { return 0; }' > "$probe/probe.cpp"
if ! command -v clang++ >/dev/null 2>&1 || ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "Skipping the fuzzers: clang++ with libFuzzer is not installed."
  exit 0
fi
export CCACHE_SLOPPINESS=time_macros
cmake --preset fuzz -DKORVANE_FUZZ_SECONDS="${FUZZ_SECONDS:-30}"
cmake --build --preset fuzz -j "$(nproc)"
ctest --preset fuzz
