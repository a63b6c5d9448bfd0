// The processor's kernel support, asked once.

#include "imaging/detail/Kernel.h"

// Reports which kernels this processor can run and turns a request into one of them; AVX2 support
// is asked of the processor on first use and then kept.
bool Mi_KernelSupported(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Portable:
    case Kernel::Best:
        return true;
#if defined(__x86_64__)
    case Kernel::Sse2:
        return true;
    case Kernel::Avx2: {
        static const bool sAvx2 = __builtin_cpu_supports("avx2");
        return sAvx2;
    }
#else
    case Kernel::Sse2:
    case Kernel::Avx2:
        return false;
#endif
    }
    return false;
}

Kernel Mi_ResolveKernel(Kernel kernel)
{
    if (kernel == Kernel::Best || (kernel == Kernel::Avx2 && !Mi_KernelSupported(Kernel::Avx2)))
        kernel = Mi_KernelSupported(Kernel::Avx2) ? Kernel::Avx2 : Kernel::Sse2;
    // Comes after the AVX2 step because that step may itself yield Sse2, which becomes Portable
    // off x86-64.
    if (kernel == Kernel::Sse2 && !Mi_KernelSupported(Kernel::Sse2))
        kernel = Kernel::Portable;
    return kernel;
}
