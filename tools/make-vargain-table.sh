#!/usr/bin/env bash
# Measures the level factors from rendered hits and writes them into source/model/VarGainTable.inc,
# keeping its header comment; the rows the measurement takes as given come back unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_SLOPPINESS=time_macros
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tests_engine
table=source/model/VarGainTable.inc
rows="$(mktemp)"
trap 'rm -f "$rows"' EXIT
# The check fails while the table is not yet the measured one; only its printed rows matter here.
KORVANE_PRINT_VARGAIN=1 build/release/tests/tests_engine --gtest_filter=VarGain.RowsLevelEveryMutation \
  | grep -E '^    \{( [0-9]+\.[0-9]{3},){11} [0-9]+\.[0-9]{3} \}, // +[0-9]+ ' >"$rows" || true
count="$(wc -l <"$rows")"
if [ "$count" -ne 50 ]; then
  echo "expected 50 rows from the measurement, got $count" >&2
  exit 1
fi
{ grep -vE '^    \{' "$table"; cat "$rows"; } >"$table.new"
mv "$table.new" "$table"
echo "wrote $table"
