// The one error type of the tool: a message fit for a single line on stderr.
#ifndef QUILVANE_RESAMPLE_FAILURE_H
#define QUILVANE_RESAMPLE_FAILURE_H

#include <stdexcept>
#include <string>

namespace resample {

// Exit status 2 is for a command line the tool cannot act on, 1 for a
// conversion that could not be done.
enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

struct Failure : std::runtime_error {
    Failure(const std::string &message, int status = kExitFailure)
        : std::runtime_error(message), status(status) {}
    int status;
};

struct UsageError : Failure {
    explicit UsageError(const std::string &message) : Failure(message, kExitUsage) {}
};

// A write to the output that failed: libsndfile's message, and the errno of
// the failed call, for the output to turn into its own message.
struct WriteError : Failure {
    WriteError(const std::string &detail, int code) : Failure(detail), code(code) {}
    int code;
};

}  // namespace resample

#endif
