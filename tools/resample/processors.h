// How many processors this process may run on.
#ifndef QUILVANE_RESAMPLE_PROCESSORS_H
#define QUILVANE_RESAMPLE_PROCESSORS_H

namespace resample {

// Those of the process's affinity mask, else all the machine has; at least 1.
int usable_processors();

}  // namespace resample

#endif
