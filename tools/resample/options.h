// The command line of quilvane-resample.
#ifndef QUILVANE_RESAMPLE_OPTIONS_H
#define QUILVANE_RESAMPLE_OPTIONS_H

#include <quilvane.h>

#include <optional>
#include <string>
#include <vector>

#include "dither.h"
#include "file_types.h"
#include "non_finite.h"
#include "input_file.h"
#include "option_values.h"
#include "temp_files.h"

namespace resample {

// --length: the expected number of frames, or every frame the converter
// makes.
enum class LengthChoice { kExact, kAll };

struct Options {
    enum class Action { kConvert, kDemo, kHelp, kVersion };
    Action action = Action::kConvert;
    std::string input;   // a path, or "-" for standard input
    std::string output;  // a path, or "-" for standard output
    // A batch: several inputs converted into one directory by `jobs`
    // threads, when output_dir is set (input and output are not).
    std::vector<std::string> inputs;
    std::string output_dir;
    int jobs = 0;  // 0: one per processor the run may use
    // Threads converting one file: 0 for the processors the run may use,
    // shared among a batch's jobs.
    int threads = 0;
    std::optional<int> rate;      // target rate in Hz
    std::optional<Ratio> ratio;   // output rate / input rate
    int converter = SRC_CONV_SINC_BEST;
    int sample_format = 0;        // a libsndfile subtype; 0 keeps the input's
    bool quiet = false;
    DitherChoice dither = DitherChoice::kAuto;
    LengthChoice length = LengthChoice::kExact;
    bool force_convert = false;  // convert even at the input's own rate
    NonFiniteChoice non_finite = NonFiniteChoice::kFail;  // NaN or Inf in the input
    double gain_db = 0.0;        // --gain
    bool guard = false;          // lower the gain just enough to avoid clipping
    bool force = false;          // replace an output file that is write-protected
    OutputType type;             // -t: the output's type where its name does not tell
    std::optional<RawFormat> raw;  // the input has no header: this is what it holds
};

// The most files a batch converts at once: each has its temporary file.
constexpr int kMostJobs = kMostTempFiles;

// The most threads one file is converted on.
constexpr int kMostThreads = 256;

// Parses argv; throws UsageError with a one-line message. No arguments at all
// selects the demo.
Options parse_options(int argc, char **argv);

// The full help text.
const char *usage_text();

}  // namespace resample

#endif
