#include "options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "converters.h"
#include "failure.h"

namespace resample {

namespace {

int parse_rate(const std::string &text) {
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE)
        throw UsageError("bad rate '" + text + "' (a whole number of Hz, e.g. 48000)");
    if (value < 1 || value > INT_MAX)
        throw UsageError("rate " + text + " Hz is out of range");
    return static_cast<int>(value);
}

double parse_ratio(const std::string &text) {
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        throw UsageError("bad ratio '" + text + "' (a number, output rate / input rate)");
    if (!src_is_valid_ratio(value))
        throw UsageError("ratio " + text + " is outside [1/256, 256]");
    return value;
}

SampleFormat parse_format(const std::string &text) {
    if (text == "keep") return SampleFormat::kKeep;
    if (text == "pcm16" || text == "16") return SampleFormat::kPcm16;
    if (text == "pcm24" || text == "24") return SampleFormat::kPcm24;
    if (text == "pcm32" || text == "32") return SampleFormat::kPcm32;
    if (text == "float") return SampleFormat::kFloat;
    if (text == "double") return SampleFormat::kDouble;
    throw UsageError("unknown sample format '" + text +
                     "' (use keep, pcm16, pcm24, pcm32, float or double)");
}

}  // namespace

const char *usage_text() {
    return "usage: quilvane-resample INPUT OUTPUT (--rate HZ | --ratio R) [options]\n"
           "       quilvane-resample --demo\n"
           "\n"
           "Converts an audio file (WAV, FLAC, AIFF, and whatever else libsndfile reads)\n"
           "to another sample rate. The output's file type follows its extension; the\n"
           "channel count and, unless --format says otherwise, the sample format are kept.\n"
           "\n"
           "  -r, --rate HZ          target sample rate\n"
           "      --ratio R          output rate / input rate, from 1/256 to 256\n"
           "  -c, --converter NAME   best, medium, fastest, zoh, linear or 0 to 4 (default best)\n"
           "  -f, --format FMT       keep, pcm16, pcm24, pcm32, float or double (default keep)\n"
           "  -q, --quiet            no progress bar and no summary\n"
           "      --demo             convert a generated test signal with every converter\n"
           "  -h, --help             this text\n"
           "      --version          the library's version\n"
           "\n"
           "Integer output that would exceed full scale is clipped and the clipped samples\n"
           "are counted. The output is written to a temporary file beside it and renamed\n"
           "when complete; the input is never overwritten.\n";
}

Options parse_options(int argc, char **argv) {
    Options opt;
    if (argc <= 1) {
        opt.action = Options::Action::kDemo;
        return opt;
    }
    std::string positional[2];
    int positional_count = 0;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_inline_value = false;
        if (!options_done && arg.rfind("--", 0) == 0 && arg.size() > 2) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                has_inline_value = true;
            }
        }
        auto take_value = [&]() -> std::string {
            if (has_inline_value)
                return value;
            if (i + 1 >= argc)
                throw UsageError("option " + arg + " needs a value");
            return argv[++i];
        };
        if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
            if (positional_count == 2)
                throw UsageError("unexpected argument '" + arg + "'");
            positional[positional_count++] = arg;
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "-r" || arg == "--rate") {
            opt.rate = parse_rate(take_value());
        } else if (arg == "--ratio") {
            opt.ratio = parse_ratio(take_value());
        } else if (arg == "-c" || arg == "--converter") {
            opt.converter = parse_converter(take_value());
        } else if (arg == "-f" || arg == "--format") {
            opt.format = parse_format(take_value());
        } else if (arg == "-q" || arg == "--quiet") {
            opt.quiet = true;
        } else if (arg == "--demo") {
            opt.action = Options::Action::kDemo;
        } else if (arg == "-h" || arg == "--help") {
            opt.action = Options::Action::kHelp;
        } else if (arg == "--version") {
            opt.action = Options::Action::kVersion;
        } else {
            throw UsageError("unknown option '" + arg + "' (see --help)");
        }
        if (has_inline_value && (arg == "-q" || arg == "--quiet" || arg == "--demo" ||
                                 arg == "--help" || arg == "--version"))
            throw UsageError("option " + arg + " takes no value");
    }
    if (opt.action != Options::Action::kConvert)
        return opt;
    if (positional_count < 2)
        throw UsageError(positional_count == 0 ? "no input and output files given (see --help)"
                                               : "no output file given");
    if (opt.rate && opt.ratio)
        throw UsageError("give either --rate or --ratio, not both");
    if (!opt.rate && !opt.ratio)
        throw UsageError("give the target rate with --rate HZ or --ratio R");
    opt.input = positional[0];
    opt.output = positional[1];
    return opt;
}

}  // namespace resample
