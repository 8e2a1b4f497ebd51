// Must not compile with -Werror=unused-result: the frames used and made of a
// conversion are dropped, so the caller cannot know where its stream stands.
#include <vector>

#include "quilvane.hpp"

int main() {
    quilvane::converter conv(quilvane::converter_type::linear, 1);
    std::vector<float> in(16), out(32);
    conv.process(in, out, 2.0);
    return 0;
}
