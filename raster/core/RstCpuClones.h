#pragma once

// A function marked RST_AVX2_CLONES is built twice, for AVX2 and for the
// baseline instruction set, and the loader binds the copy the processor
// runs. Other processors get the one plain build.
#if defined(__x86_64__)
#define RST_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define RST_AVX2_CLONES
#endif
