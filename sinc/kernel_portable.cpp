// The fast kernel built for the baseline instruction set of the target:
// SSE2 on x86-64, VFP on 32-bit Arm. Every target has this path.
#include "frame/channel_counts.h"
#include "sinc/kernel_dispatch.h"
#include "sinc/weight_cache.h"
#include "sinc/sinc_kernel.h"
#include "sinc/kernel_fast_impl.h"

sinc_kernel_fn sinc_fast_kernel_portable(int channels) {
    return fast_batch_for(channels);
}
