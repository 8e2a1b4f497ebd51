// Run-time choice among the sinc kernels.
#include "sinc/kernel_dispatch.h"

#include <cstdlib>
#include <cstring>

#include "sinc/kernel_routes.h"
#include "sinc/sinc_kernel.h"
#include "sinc/sinc_process.h"

sinc_kernel_fn sinc_fast_kernel_portable(int channels);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILVANE_HAVE_AVX2_KERNEL 1
sinc_kernel_fn sinc_fast_kernel_avx2(int channels);
sinc_kernel_fn sinc_fast_kernel_avx512(int channels);
#endif

namespace {

// Adapts the one-frame sinc_kernel<N> to the batch signature. Frames share left_acc and right_acc,
// so running them in ascending order is what leaves the last frame's sums there. With 2 channels,
// frame 3 writes from out + 6.
template <int N>
void plain_kernel(const SINC_BATCH *batch, int count, int channels, double *left_acc, double *right_acc,
                  float *out, SINC_WEIGHTS *) {
    for (int i = 0; i < count; ++i)
        sinc_kernel<N>(sinc_batch_frame(*batch, batch->entries[i]), channels, left_acc, right_acc,
                       out + i * channels);
    SINC_COUNT_ROUTE(SINC_ROUTE_PLAIN, count);
}

bool cpu_has_avx2() {
#ifdef QUILVANE_HAVE_AVX2_KERNEL
    // Checks the OS support of the wide registers too.
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The four features tested match the target list kernel_avx512.cpp is compiled with; an extension
// added there needs a test here too, or its code could fault on a CPU lacking it.
bool cpu_has_avx512() {
#ifdef QUILVANE_HAVE_AVX2_KERNEL
    // As above, the OS's support of the 512-bit registers included.
    return cpu_has_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
#else
    return false;
#endif
}

}  // namespace

sinc_kernel_fn sinc_kernel_for(int path, int channels) {
    switch (path) {
    case SINC_KERNEL_PLAIN:
        // The reference has the counts of the process routines.
        return with_channel_count(SincRoutineChannelCounts{}, channels,
                                  []<int N>() -> sinc_kernel_fn { return plain_kernel<N>; });
    case SINC_KERNEL_PORTABLE:
        return sinc_fast_kernel_portable(channels);
#ifdef QUILVANE_HAVE_AVX2_KERNEL
    // Without the macro these two cases vanish, and both paths reach the default and give null.
    case SINC_KERNEL_AVX2:
        return cpu_has_avx2() ? sinc_fast_kernel_avx2(channels) : nullptr;
    case SINC_KERNEL_AVX512:
        return cpu_has_avx512() ? sinc_fast_kernel_avx512(channels) : nullptr;
#endif
    default:
        return nullptr;
    }
}

// Tries the widest set first, and needs no null check because the portable path has no CPU test.
int sinc_kernel_default_path() {
    return cpu_has_avx512() ? SINC_KERNEL_AVX512 : cpu_has_avx2() ? SINC_KERNEL_AVX2 : SINC_KERNEL_PORTABLE;
}

// Every path below SINC_KERNEL_PATHS needs a name here, since sinc_kernel_path_named hands each
// result straight to strcmp.
const char *sinc_kernel_path_name(int path) {
    switch (path) {
    case SINC_KERNEL_PLAIN: return "plain";
#if defined(__x86_64__)
    case SINC_KERNEL_PORTABLE: return "sse2";
#else
    case SINC_KERNEL_PORTABLE: return "portable";
#endif
    case SINC_KERNEL_AVX2: return "avx2";
    case SINC_KERNEL_AVX512: return "avx512";
    default: return nullptr;
    }
}

int sinc_kernel_path_named(const char *name) {
    if (name == nullptr)
        return -1;
    // On x86-64 the loop below knows this path only as "sse2", so "portable" has to be matched
    // apart.
    if (std::strcmp(name, "portable") == 0)
        return SINC_KERNEL_PORTABLE;
    for (int path = 0; path < SINC_KERNEL_PATHS; ++path)
        if (std::strcmp(name, sinc_kernel_path_name(path)) == 0)
            return path;
    return -1;
}

int sinc_kernel_chosen_path() {
    const int named = sinc_kernel_path_named(std::getenv("QUILVANE_KERNEL"));
    // Knowing a name does not mean the machine runs it, so a one-channel lookup serves as the
    // probe. With "avx512" on an AVX2-only CPU, named is 3, the lookup gives null and the default,
    // 2, is returned.
    if (named >= 0 && sinc_kernel_for(named, 1) != nullptr)
        return named;
    return sinc_kernel_default_path();
}

bool sinc_routes_counted() {
#if defined(QUILVANE_ROUTE_COUNTERS)
    return true;
#else
    return false;
#endif
}
