// One conversion: an input file to an output file at the asked rate, with
// everything the options say on the way.
#ifndef QUILVANE_RESAMPLE_JOB_H
#define QUILVANE_RESAMPLE_JOB_H

#include <cstdint>
#include <string>

#include "file_types.h"
#include "options.h"
#include "progress.h"

namespace resample {

struct Job {
    std::string input;
    std::string output;
    OutputType type;               // major 0: see output_type() in job.cpp
    bool type_from_input = false;  // with no type given: the input's (a batch's outputs)
    bool count_total = true;       // add the input's length to the progress bar's total
    bool note_same_rate = true;    // say so on stderr when the samples are copied
};

struct JobReport {
    int in_rate = 0, out_rate = 0, channels = 0;
    // What the converter runs at: out_rate / in_rate for --rate, the ratio
    // itself for --ratio (whose output rate is only the nearest whole Hz).
    double ratio = 1.0;
    std::int64_t frames_in = 0, frames_out = 0;
    int format = 0;               // the output's libsndfile format
    bool passed_through = false;  // same rate: the samples copied
    double peak = 0.0;            // of the samples written, as a fraction of full scale
    double seconds = 0.0;
};

// Throws Failure, or UsageError for a rate the input's cannot reach. Notes
// and warnings go through `progress`, whose bar it advances.
JobReport run_job(const Options &opt, const Job &job, Progress &progress);

// The summary line of a finished job.
std::string describe_job(const Options &opt, const Job &job, const JobReport &report);

}  // namespace resample

#endif
