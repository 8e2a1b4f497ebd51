// The built-in demonstration: a generated test signal through every converter.
#ifndef QUILVANE_RESAMPLE_DEMO_H
#define QUILVANE_RESAMPLE_DEMO_H

namespace resample {

// Prints a table of what each converter did; returns the exit status.
int run_demo();

}  // namespace resample

#endif
