#!/bin/sh
# The AVX2 copies of the hot functions must compute bit for bit what the baseline copies compute: no
# fused multiply-adds, which round once where the baseline rounds twice. Argument: the shared-code
# library; only the system's own objects are read, not JUCE's.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
library=$(realpath "$1")
own=$(ar t "$library" | grep -v '^juce_' || true)
(cd "$work" && ar x "$library" $own)
objdump -d --no-show-raw-insn -C "$work"/* | awk '
    /clone \.avx2\]>:$/ { inClone = 1; name = $0; clones++; next }
    /^$/ { inClone = 0 }
    inClone && /vf(n)?m(add|sub)/ { print "fused multiply-add in " name; bad = 1 }
    END {
        if (clones == 0) { print "no AVX2 copies found"; exit 1 }
        printf "%d AVX2 copies checked\n", clones
        exit bad
    }'
