// quality-probe: converts raw interleaved 32-bit floats from stdin to stdout
// as one whole stream, with quilvane or, where built in, another resampler,
// so that the quality report can measure them all the same way.
//
//   quality-probe ENGINE SETTING IN_RATE OUT_RATE CHANNELS < in.f32 > out.f32
//   quality-probe --list
//
// ENGINE is "quilvane" (SETTING: converter id 0 to 4), "speexdsp" (quality
// 0 to 10), "zita" (half filter length 16 to 96) or "swr" (filter size).
#include <quilvane.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef QUALITY_PROBE_SPEEXDSP
#include <speex/speex_resampler.h>
#endif
#ifdef QUALITY_PROBE_ZITA
#include <zita-resampler/resampler.h>
#endif
#ifdef QUALITY_PROBE_SWR
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#endif

namespace {

// Messages go to stderr because stdout carries the converted samples. The process ends here with
// status 1, so callers need no return or cleanup after a call.
[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "quality-probe: %s\n", message.c_str());
    std::exit(1);
}

// Gathers stdin in blocks until fread returns 0. fread counts whole floats, so a trailing piece
// shorter than one float adds nothing to the result.
std::vector<float> read_all() {
    std::vector<float> data;
    float block[16384];
    size_t n;
    while ((n = std::fread(block, sizeof(float), 16384, stdin)) > 0)
        data.insert(data.end(), block, block + n);
    return data;
}

// Converts the whole stream in one src_simple call. The ratio is output rate over input rate, so
// 2.0 doubles the number of frames.
std::vector<float> run_quilvane(int id, const std::vector<float> &in, int channels, double ratio) {
    const long in_frames = static_cast<long>(in.size() / channels);
    // Room for the expected length plus 4096 spare frames: 1000 frames at ratio 2.0 get 2000 +
    // 4096 = 6096. Both lengths count frames, so the buffer is this times the channels.
    const long capacity = static_cast<long>(std::ceil(in_frames * ratio)) + 4096;
    std::vector<float> out(static_cast<size_t>(capacity) * channels);
    // The braces zero the fields that are not set below.
    SRC_DATA block{};
    block.data_in = in.data();
    block.in_frames = in_frames;
    block.data_out = out.data();
    block.out_frames = capacity;
    block.ratio = ratio;
    const int error = src_simple(&block, id, channels);
    if (error != 0)
        fail(std::string("quilvane: ") + src_strerror(error));
    // out_frames is the room offered and out_frames_made the frames written; the resize cuts off
    // the unused rest.
    out.resize(static_cast<size_t>(block.out_frames_made) * channels);
    return out;
}

#ifdef QUALITY_PROBE_SPEEXDSP
// Keeps the output in line with the input in two steps: the filter's delay is skipped at the
// start, and as many frames of zeros as the input latency are added at the end to push the last
// samples out.
std::vector<float> run_speexdsp(int quality, const std::vector<float> &in, int channels, int in_rate,
                                int out_rate) {
    int error = 0;
    SpeexResamplerState *st = speex_resampler_init(channels, in_rate, out_rate, quality, &error);
    if (st == nullptr)
        fail(std::string("speexdsp: ") + speex_resampler_strerror(error));
    // Has to come before the first samples are processed, as it moves the starting position past
    // the filter's leading zeros.
    speex_resampler_skip_zeros(st);
    // The tail of the stream comes out only behind zeros fed after it.
    std::vector<float> padded = in;
    // The latency is in frames, hence the factor of channels; resize keeps the samples and appends
    // only the zeros.
    padded.resize(in.size() + static_cast<size_t>(speex_resampler_get_input_latency(st)) * channels, 0.0f);
    const size_t in_frames = padded.size() / channels;
    // Sized from the padded length, with 64 frames to spare: 1000 padded frames from 48000 to
    // 96000 Hz get 2064.
    std::vector<float> out(static_cast<size_t>(std::ceil(in_frames * double(out_rate) / in_rate) + 64) * channels);
    // Both lengths are per channel and work in two directions: they go in as frames offered and
    // room available, and come back as frames used and frames written. The final resize relies on
    // the returned out_len.
    spx_uint32_t in_len = static_cast<spx_uint32_t>(in_frames);
    spx_uint32_t out_len = static_cast<spx_uint32_t>(out.size() / channels);
    speex_resampler_process_interleaved_float(st, padded.data(), &in_len, out.data(), &out_len);
    speex_resampler_destroy(st);
    out.resize(static_cast<size_t>(out_len) * channels);
    return out;
}
#endif

#ifdef QUALITY_PROBE_ZITA
// Runs the resampler three times on one state: zeros to fill the filter, then the signal, then
// zeros again to bring out the tail. process() moves the counts and pointers on as it works, so
// each stage sets only what has to differ.
std::vector<float> run_zita(int hlen, const std::vector<float> &in, int channels, int in_rate, int out_rate) {
    Resampler r;
    if (r.setup(in_rate, out_rate, channels, hlen) != 0)
        fail("zita: this pair of rates or filter length is not supported");
    // Aligns the first output with the first input, as the others do.
    r.inp_count = r.inpsize() / 2 - 1;
    // A null input pointer stands for zeros, so no buffer of silence is needed.
    r.inp_data = nullptr;
    // process() stops when either count runs out. This room is large so that the priming input is
    // what ends the call, and the null output pointer below discards anything produced.
    r.out_count = 1 << 20;
    r.out_data = nullptr;
    r.process();
    const size_t in_frames = in.size() / channels;
    std::vector<float> out(static_cast<size_t>(std::ceil(in_frames * double(out_rate) / in_rate) + 64) * channels);
    std::vector<float> input = in;
    r.inp_count = static_cast<unsigned>(in_frames);
    r.inp_data = input.data();
    r.out_count = static_cast<unsigned>(out.size() / channels);
    r.out_data = out.data();
    r.process();
    // out_count now holds the room left, so the difference is what was written: with 2064 frames
    // of room and 100 left, 1964 were made.
    size_t made = out.size() / channels - r.out_count;
    // out_count is deliberately not set again: it still holds the remaining room, which keeps the
    // flush within the buffer.
    r.inp_count = r.inpsize() / 2;
    r.inp_data = nullptr;
    r.out_data = out.data() + made * channels;
    r.process();
    // Taken from the full capacity again, so it covers the signal and the flush together.
    made = out.size() / channels - r.out_count;
    out.resize(made * channels);
    return out;
}
#endif

#ifdef QUALITY_PROBE_SWR
// Both sides get the same layout and the same interleaved float format, so the rate is all that
// changes. Interleaved audio is a single plane, which is why one pointer per side is enough.
std::vector<float> run_swr(int filter_size, const std::vector<float> &in, int channels, int in_rate,
                           int out_rate) {
    AVChannelLayout layout{};
    // An unspecified order carries just a channel count, so no speaker layout has to be chosen for
    // it.
    layout.order = AV_CHANNEL_ORDER_UNSPEC;
    layout.nb_channels = channels;
    SwrContext *s = nullptr;
    if (swr_alloc_set_opts2(&s, &layout, AV_SAMPLE_FMT_FLT, out_rate, &layout, AV_SAMPLE_FMT_FLT,
                            in_rate, 0, nullptr) < 0)
        fail("swr: cannot allocate");
    // Has to stand between allocation and swr_init, which builds the filter from the options set
    // by then.
    av_opt_set_int(s, "filter_size", filter_size, 0);
    if (swr_init(s) < 0)
        fail("swr: cannot initialise");
    const int in_frames = static_cast<int>(in.size() / channels);
    std::vector<float> out(static_cast<size_t>(std::ceil(in_frames * double(out_rate) / in_rate) + 4096) * channels);
    const uint8_t *inp = reinterpret_cast<const uint8_t *>(in.data());
    uint8_t *outp = reinterpret_cast<uint8_t *>(out.data());
    const int capacity = static_cast<int>(out.size() / channels);
    // The converter holds back the samples its filter still needs, so this call returns less than
    // the full output; the call with null input below drains them.
    int made = swr_convert(s, &outp, capacity, &inp, in_frames);
    if (made < 0)
        fail("swr: conversion failed");
    // The tail goes directly behind the frames already made, and the drain is offered only the
    // room that is left.
    uint8_t *rest = reinterpret_cast<uint8_t *>(out.data() + static_cast<size_t>(made) * channels);
    const int tail = swr_convert(s, &rest, capacity - made, nullptr, 0);
    if (tail > 0)
        made += tail;
    swr_free(&s);
    out.resize(static_cast<size_t>(made) * channels);
    return out;
}
#endif

}  // namespace

// Checks the numeric arguments before stdin is read, picks the engine by name, and writes its
// result in one go. Every failure leaves through fail().
int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        std::puts("quilvane");
#ifdef QUALITY_PROBE_SPEEXDSP
        std::puts("speexdsp");
#endif
#ifdef QUALITY_PROBE_ZITA
        std::puts("zita");
#endif
#ifdef QUALITY_PROBE_SWR
        std::puts("swr");
#endif
        return 0;
    }
    if (argc != 6)
        fail("usage: quality-probe ENGINE SETTING IN_RATE OUT_RATE CHANNELS < in.f32 > out.f32");
    const std::string engine = argv[1];
    // atoi gives 0 for text without a leading number; for the rates and the channel count the
    // check below then rejects it.
    const int setting = std::atoi(argv[2]);
    const int in_rate = std::atoi(argv[3]), out_rate = std::atoi(argv[4]), channels = std::atoi(argv[5]);
    if (in_rate < 1 || out_rate < 1 || channels < 1)
        fail("bad rate or channel count");
    const std::vector<float> in = read_all();
    // The engines divide the sample count by the channels and rely on there being no remainder: 7
    // floats in 2 channels stop here.
    if (in.size() % static_cast<size_t>(channels) != 0)
        fail("input is not a whole number of frames");
    // The conditional branches form one else-if chain, so the last else catches unknown names and
    // engines left out of this build alike.
    std::vector<float> out;
    if (engine == "quilvane")
        out = run_quilvane(setting, in, channels, static_cast<double>(out_rate) / in_rate);
#ifdef QUALITY_PROBE_SPEEXDSP
    else if (engine == "speexdsp")
        out = run_speexdsp(setting, in, channels, in_rate, out_rate);
#endif
#ifdef QUALITY_PROBE_ZITA
    else if (engine == "zita")
        out = run_zita(setting, in, channels, in_rate, out_rate);
#endif
#ifdef QUALITY_PROBE_SWR
    else if (engine == "swr")
        out = run_swr(setting, in, channels, in_rate, out_rate);
#endif
    else
        fail("engine '" + engine + "' is not built in (see --list)");
    // An empty result passes: 0 floats asked for, 0 written.
    if (std::fwrite(out.data(), sizeof(float), out.size(), stdout) != out.size())
        fail("write failed");
    return 0;
}
