// Must compile with the same command as the files that must not: the
// refusals of the others are then the layer's, not the command's.
#include <span>
#include <vector>

#include "quilvane.hpp"

int main() {
    quilvane::pull_converter p(quilvane::converter_type::linear, 1, [] { return std::span<const float>(); });
    quilvane::converter conv(quilvane::converter_type::linear, 1);
    std::vector<float> in(16), out(32);
    const quilvane::result r = conv.process(in, out, 2.0);
    return static_cast<int>(r.output_frames_made + static_cast<long>(p.read(out, 1.0).size()));
}
