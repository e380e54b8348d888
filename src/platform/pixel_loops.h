#pragma once
// Pixel loops that run on every picture of a conversion are compiled twice on x86-64: for AVX2,
// whose wider registers and 32-bit multiplies do the work in fewer steps, and for the baseline the
// package is built for. The dynamic loader picks the one the processor can run, once, so the
// program still runs on any x86-64 machine. Integer work only: both give the same bytes.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
#define VELINOR_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VELINOR_PIXEL_LOOP
#endif
