// Which of the imaging kernels run: plain code, SSE2 (always there on
// x86-64) or AVX2 (chosen at run time when the processor has it). Internal
// to the imaging library; tests ask for each supported kernel in turn and
// compare their results. Any thread may call these.

#pragma once

enum class Kernel {
    // Plain code, one pixel after another: the definition of the results.
    Portable,
    Sse2,
    Avx2,
    // The fastest kernel this processor supports.
    Best,
};

bool Mi_KernelSupported(Kernel kernel);

// Best, or a kernel the processor lacks, becomes the fastest supported one
// no faster than asked for.
Kernel Mi_ResolveKernel(Kernel kernel);
