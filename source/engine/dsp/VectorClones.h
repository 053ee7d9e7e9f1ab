// Marks a hot function to be compiled twice, for AVX2 and for any x86-64; the loader picks one per machine.
#pragma once

// Only the vector width differs: without FMA every operation rounds as in the baseline build, so both
// copies compute bit for bit the same. Elsewhere, and where the loader can't pick, one plain build; clang
// (used only for the fuzz build) does not clone templates, and under the thread sanitizer the loader would
// run the instrumented pickers before the sanitizer is up, so both get the plain build too.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && ! defined(__clang__) \
    && ! defined(__SANITIZE_THREAD__)
    #if __has_attribute(target_clones)
        #define TRV_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
    #endif
#endif
#ifndef TRV_VECTOR_CLONES
    #define TRV_VECTOR_CLONES
#endif
