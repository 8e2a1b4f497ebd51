// Must not compile: the supply returns a vector that dies with each call.
#include <vector>

#include "quilvane.hpp"

int main() {
    quilvane::pull_converter p(quilvane::converter_type::linear, 1, [] { return std::vector<float>(64); });
    std::vector<float> out(64);
    return static_cast<int>(p.read(out, 1.0).size());
}
