#include "temp_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace resample {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The registry the handlers read: one slot per temporary file that may
// exist. A slot is busy while its owner creates, renames or removes the
// file; the owner holds the signals back meanwhile, and a handler running
// in another thread waits for the step to end.
constexpr int kSlots = kMostTempFiles;
enum SlotState : int { kFree, kBusy, kArmed };
struct Slot {
    std::atomic<int> state{kFree};
    const char *path = nullptr;  // the owner's string; valid while armed
};
Slot g_slots[kSlots];
// Set by the first handler to run: no file is created after it has looked.
std::atomic<bool> g_ending{false};

void on_interrupt(int signal_number) {
    if (g_ending.exchange(true)) {
        // Another thread's handler removes the files and ends the process.
        for (;;)
            pause();
    }
    for (Slot &slot : g_slots) {
        int state;
        while ((state = slot.state.load()) == kBusy)
            sched_yield();
        if (state == kArmed)
            unlink(slot.path);
    }
    // The signal is held back while its handler runs; once the handler
    // returns it is delivered again, now with its default action.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kInterrupts)
        sigaddset(&set, s);
    return set;
}

// Holds the interrupting signals back in this thread for its lifetime; a
// signal that comes meanwhile is delivered when it ends.
class SignalHold {
public:
    SignalHold() {
        const sigset_t set = interrupt_set();
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalHold() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalHold(const SignalHold &) = delete;
    SignalHold &operator=(const SignalHold &) = delete;

private:
    sigset_t previous_;
};

}  // namespace

void install_interrupt_cleanup() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    // No handler interrupts another in the same thread.
    action.sa_mask = interrupt_set();
    for (int s : kInterrupts) {
        struct sigaction current {};
        sigaction(s, nullptr, &current);
        if (current.sa_handler != SIG_IGN)
            sigaction(s, &action, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

int TempFile::create(const std::string &pattern) {
    remove();
    SignalHold hold;
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kBusy))
            slot = i;
    }
    if (slot < 0) {
        errno = EMFILE;
        return -1;
    }
    // Marking the slot busy before looking at g_ending, as the handler
    // marks the end before looking at the slots: one of the two sees the
    // other.
    if (g_ending.load()) {
        g_slots[slot].state.store(kFree);
        errno = EINTR;
        return -1;
    }
    path_ = pattern;
    const int fd = mkostemp(path_.data(), O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        path_.clear();
        g_slots[slot].state.store(kFree);
        errno = code;
        return -1;
    }
    g_slots[slot].path = path_.c_str();
    g_slots[slot].state.store(kArmed);
    slot_ = slot;
    return fd;
}

int TempFile::rename_to(const std::string &target) {
    if (slot_ < 0) {
        errno = ENOENT;
        return -1;
    }
    SignalHold hold;
    g_slots[slot_].state.store(kBusy);
    if (rename(path_.c_str(), target.c_str()) != 0) {
        const int code = errno;
        g_slots[slot_].state.store(kArmed);
        errno = code;
        return -1;
    }
    g_slots[slot_].state.store(kFree);
    slot_ = -1;
    path_.clear();
    return 0;
}

void TempFile::remove() {
    if (slot_ < 0)
        return;
    SignalHold hold;
    g_slots[slot_].state.store(kBusy);
    unlink(path_.c_str());
    g_slots[slot_].state.store(kFree);
    slot_ = -1;
    path_.clear();
}

int anonymous_temp_file() {
    const char *env = std::getenv("TMPDIR");
    const std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
    const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // Where the file system has no unnamed files, a named one removed
    // straight away; the registry covers the moment in between.
    TempFile named;
    const int named_fd = named.create(dir + "/.quilvane-spool-XXXXXX");
    named.remove();
    return named_fd;
}

}  // namespace resample
