#include "parallel/input_window.h"

#include <algorithm>
#include <cstring>

InputWindow::InputWindow(const float *in, long frames, int channels) : channels_(channels), whole_(in) {
    (void)frames;
}

void InputWindow::append(const float *frames, long count) {
    if (whole_ != nullptr || !keeping_ || count <= 0)
        return;
    kept_.insert(kept_.end(), frames, frames + static_cast<std::size_t>(count) * channels_);
}

void InputWindow::stop_keeping() {
    keeping_ = false;
    kept_ = std::vector<float>();
    skip_ = 0;
}

void InputWindow::drop_before(long long frame) {
    if (whole_ != nullptr || frame <= first_)
        return;
    const long long kept_frames = static_cast<long long>(kept_.size()) / channels_ - skip_;
    const long long drop = std::min(frame - first_, kept_frames);
    skip_ += drop;
    first_ += drop;
    // The dropped front is given back once it is at least as long as what is
    // kept, so that each frame is moved at most about once.
    if (skip_ > 0 && skip_ >= kept_frames - drop) {
        kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(skip_ * channels_));
        skip_ = 0;
    }
}

const float *InputWindow::frame_at(long long frame) const {
    if (whole_ != nullptr)
        return whole_ + static_cast<std::size_t>(frame) * channels_;
    return kept_.data() + static_cast<std::size_t>(frame - first_ + skip_) * channels_;
}

const float *InputWindow::view(long long from, long long to, long long length) const {
    if (whole_ == nullptr || from < 0 || to > length || from > to)
        return nullptr;
    return frame_at(from);
}

void InputWindow::copy(long long from, long long to, long long length, float *dst) const {
    const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * sizeof(float);
    const long long real_from = std::clamp(from, 0LL, length);
    const long long real_to = std::clamp(to, real_from, length);
    float *at = dst;
    if (real_from > from) {
        std::memset(at, 0, static_cast<std::size_t>(real_from - from) * frame_bytes);
        at += (real_from - from) * channels_;
    }
    if (real_to > real_from) {
        std::memcpy(at, frame_at(real_from), static_cast<std::size_t>(real_to - real_from) * frame_bytes);
        at += (real_to - real_from) * channels_;
    }
    if (to > real_to)
        std::memset(at, 0, static_cast<std::size_t>(to - real_to) * frame_bytes);
}
