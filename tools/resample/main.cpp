// quilvane-resample: converts an audio file to another sample rate, or with
// --demo (or no arguments) shows what every converter does to a test signal.
#include <quilvane.h>

#include <cstdio>
#include <exception>
#include <string>

#include "batch.h"
#include "demo.h"
#include "failure.h"
#include "job.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "temp_files.h"

namespace resample {

namespace {

int convert(const Options &opt) {
    install_interrupt_cleanup();
    prepare_output_files();
    if (!opt.output_dir.empty())
        return run_batch(opt);
    const Job job{opt.input, opt.output, {}};
    Progress progress(!opt.quiet, 1);
    const JobReport report = run_job(opt, job, progress);
    progress.finish();
    // Standard output carries nothing but the audio when it carries audio.
    if (!opt.quiet && is_standard_output(opt.output))
        progress.message(describe_job(opt, job, report));
    else if (!opt.quiet)
        std::printf("%s\n", describe_job(opt, job, report).c_str());
    return kExitOk;
}

int run(int argc, char **argv) {
    const Options opt = parse_options(argc, argv);
    switch (opt.action) {
    case Options::Action::kHelp:
        std::fputs(usage_text(), stdout);
        return kExitOk;
    case Options::Action::kVersion:
        std::printf("quilvane-resample, library %s\n", src_get_version());
        return kExitOk;
    case Options::Action::kDemo:
        return run_demo();
    case Options::Action::kConvert:
        break;
    }
    return convert(opt);
}

}  // namespace

}  // namespace resample

int main(int argc, char **argv) {
    try {
        return resample::run(argc, argv);
    } catch (const resample::Failure &failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "quilvane-resample: %s\n", failure.what());
        return failure.status;
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "quilvane-resample: %s\n", e.what());
        return resample::kExitFailure;
    }
}
