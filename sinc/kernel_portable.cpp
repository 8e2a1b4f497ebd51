// The fast kernel built for the baseline instruction set of the target:
// SSE2 on x86-64, VFP on 32-bit Arm (with the Arm routes). Every target has
// this path. A build for a CPU with AVX2 (-march=native, say) has the AVX2
// routes here too.
#include "frame/channel_counts.h"
#include "sinc/kernel_dispatch.h"
#include "sinc/kernel_routes.h"
#include "sinc/sinc_frame.h"
#include "sinc/weight_cache.h"

#define QUILVANE_SINC_FAST_UNIT 1
#include "sinc/fast/isa.h"
#include "sinc/fast/frames.h"
#if defined(__SSE2__) || defined(QUILVANE_FAST_AVX2)
#include "sinc/fast/x86/lanes.h"
#else
#include "sinc/fast/lanes.h"
#endif
#include "sinc/fast/walks.h"
#include "sinc/fast/weights.h"
#include "sinc/fast/accumulate.h"
#include "sinc/fast/one_frame.h"
#if defined(QUILVANE_FAST_AVX2)
#include "sinc/fast/x86/routes.h"
#elif defined(__arm__)
#include "sinc/fast/arm/routes.h"
#else
#include "sinc/fast/generic_routes.h"
#endif
#include "sinc/fast/four_frames.h"
#include "sinc/fast/two_frames.h"
#include "sinc/fast/batch.h"

sinc_kernel_fn sinc_fast_kernel_portable(int channels) {
    return fast_batch_for(channels);
}
