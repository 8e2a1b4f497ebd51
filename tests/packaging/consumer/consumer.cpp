// Uses the installed headers and library: the C interface and the C++ layer.
#include <quilvane.hpp>

#include <cstdio>
#include <string_view>
#include <vector>

int main() {
    const std::string_view version = src_get_version();
    if (version.substr(0, 14) != "quilvane-0.2.2") {
        std::fprintf(stderr, "unexpected version text: %s\n", version.data());
        return 1;
    }
    // A held constant stays exactly that constant at any ratio.
    const std::vector<float> in(64, 0.25f);
    std::vector<float> out(256, -1.0f);
    try {
        const quilvane::result r = quilvane::simple(quilvane::converter_type::zoh, 1, in, out, 2.0);
        if (r.output_frames_made < 100) {
            std::fprintf(stderr, "only %ld frames made\n", r.output_frames_made);
            return 1;
        }
        for (float x : r.output)
            if (x != 0.25f) {
                std::fprintf(stderr, "held value %g instead of 0.25\n", static_cast<double>(x));
                return 1;
            }
        std::printf("%s: %ld frames in, %ld frames out\n", version.data(), r.input_frames_used,
                    r.output_frames_made);
    } catch (const quilvane::error &e) {
        std::fprintf(stderr, "conversion failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
