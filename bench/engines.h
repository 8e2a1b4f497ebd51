// The engines the comparison measures: quilvane's converters on each kernel
// path, and the peers found at configure time (speexdsp, zita-resampler's
// Resampler and VResampler, libswresample with its own and its soxr
// engine, and their variable-rate modes: VResampler, soxr's SOXR_VR and
// libswresample's compensation), each behind one streaming interface.
#ifndef QUILVANE_BENCH_ENGINES_H
#define QUILVANE_BENCH_ENGINES_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// One resampler, streaming. convert() takes all of the input and returns the
// number of output frames written (the room is always ample).
struct Engine {
    virtual ~Engine() = default;
    virtual long convert(const float *in, long frames, float *out, long room) = 0;
    // The ratio of the next block, for engines that follow a varying ratio;
    // false where the engine cannot.
    virtual bool set_ratio(double) { return false; }
};

// Which cases an engine takes part in.
enum EngineCases : unsigned {
    kFixedCases = 1,    // the constant rate pairs
    kDriftCase = 2,     // a constant ratio whose tap offsets never repeat
    kVaryingCases = 4,  // the ratio changing from block to block (quilvane alone)
    kFollowCases = 8,   // told a ratio every block: drifts of both signs and a servo
};

struct EngineKind {
    std::string name;
    std::string group;  // "quilvane", "plain", "path" or the peer's name
    unsigned cases;     // EngineCases
    std::function<std::unique_ptr<Engine>(int channels, int in_rate, int out_rate)> make;
};

std::vector<EngineKind> engine_kinds();

// The kernel path of the converters made without a forced path, as a
// converter reports it, and what chose it.
std::string kernel_path_measured();

}  // namespace bench

#endif
