#pragma once

// A function marked RST_AVX2_CLONES is built twice, for AVX2 and for the
// baseline instruction set, and the loader binds the copy the processor
// runs. Other processors get the one plain build.
//
// Mark only functions of internal linkage (an unnamed namespace): clang 14
// names the dispatcher of the copies "<name>.ifunc", so a caller in another
// file, which calls the plain name, would find no definition. A function
// that other files call is a plain function calling its cloned body, which
// costs one jump per call.
#if defined(__x86_64__)
#define RST_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define RST_AVX2_CLONES
#endif
