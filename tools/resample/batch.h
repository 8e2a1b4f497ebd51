// A batch: several inputs converted into one directory, several at once.
#ifndef QUILVANE_RESAMPLE_BATCH_H
#define QUILVANE_RESAMPLE_BATCH_H

#include <string>
#include <vector>

#include "job.h"
#include "options.h"

namespace resample {

struct BatchEntry {
    Job job;
    std::string clash;  // the earlier input whose output has the same name, if any
};

// The batch's jobs: each input into the output directory under its own
// name, with the extension of -t's type when one is given.
std::vector<BatchEntry> batch_jobs(const Options &opt);

// Converts every input; a file that fails gets one line on stderr and the
// others go on. Returns the exit status: 1 when any failed.
int run_batch(const Options &opt);

}  // namespace resample

#endif
