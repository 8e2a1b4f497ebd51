/*
 * Converts many input files into one output directory, several at a time. It makes the directory,
 * plans one job per input with its output path, and adds up the lengths from the headers for the
 * progress total. Worker threads then take jobs from the shared list by an atomic index until none
 * is left. A job that fails is reported and counted while the others go on, and the closing
 * summary and exit code come from the counters the workers share.
 */
#include "batch.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "failure.h"
#include "input_file.h"
#include "processors.h"
#include "sf_info.h"
#include "sndfile_io.h"

namespace resample {

namespace {

// Trailing slashes go first, so "a/b//" gives "b"; a lone "/" is kept by the size check and then
// gives an empty name.
std::string base_name(const std::string &path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const auto slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Makes the directory and those above it that are missing.
void make_directories(const std::string &dir) {
    // Starting at 1 keeps the leading slash of an absolute path from giving an empty first part.
    // "out/a/b" is made as "out", "out/a" and "out/a/b", the last when find returns npos.
    for (size_t at = 1;; ++at) {
        at = dir.find('/', at);
        const std::string part = dir.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            throw Failure("cannot make the output directory '" + dir + "': " + errno_text(errno));
        if (at == std::string::npos)
            break;
    }
    // mkdir also gives EEXIST when a regular file has the name, so the kind is checked here.
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Failure("cannot write into '" + dir + "': it is not a directory");
}

// One per processor this process may run on.
int default_jobs() { return usable_processors(); }

}  // namespace

// Needs a non-empty output_dir, as back() is called on it; run_batch makes the directory first,
// which fails on an empty name.
std::vector<BatchEntry> batch_jobs(const Options &opt) {
    std::vector<BatchEntry> jobs;
    std::map<std::string, std::string> taken;  // output -> the input that has it
    const std::string dir = opt.output_dir.back() == '/' ? opt.output_dir : opt.output_dir + "/";
    for (const std::string &input : opt.inputs) {
        Job job;
        job.input = input;
        std::string name = base_name(input);
        if (opt.type.major != 0) {
            // Only the last extension is replaced: with type name "wav", "take.1.flac" becomes
            // "take.1.wav". A leading dot is no extension, so ".take" becomes ".take.wav".
            const auto dot = name.find_last_of('.');
            name = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "." +
                   opt.type.name;
            job.type = opt.type;
        } else {
            job.type_from_input = true;
        }
        job.output = dir + name;
        job.note_same_rate = false;
        // emplace leaves an existing entry alone, so the first input keeps the output path and
        // each later one records that input as its clash.
        const auto [earlier, fresh] = taken.emplace(job.output, input);
        jobs.push_back({job, fresh ? std::string() : earlier->second});
    }
    return jobs;
}

int run_batch(const Options &opt) {
    make_directories(opt.output_dir);
    std::vector<BatchEntry> jobs = batch_jobs(opt);
    Progress progress(!opt.quiet, static_cast<int>(jobs.size()));

    // The bar's total is the whole batch from the start: the inputs'
    // lengths, as their headers tell them.
    if (progress.enabled()) {
        for (auto &[job, clash] : jobs) {
            try {
                const InputFile input(job.input, opt.raw);
                const SF_INFO &info = input.info();
                if (info.frames > 0 && info.frames < (std::int64_t{1} << 53))
                    progress.add_total(audio_microseconds(info.frames, rate_of(info)));
                job.count_total = false;
            } catch (const Failure &) {
                // Reported when its job runs.
            }
        }
    }

    // The processors are shared among the files converted at once, unless
    // --threads says how many each file takes.
    const int thread_count = std::min<int>(opt.jobs > 0 ? opt.jobs : default_jobs(),
                                           static_cast<int>(jobs.size()));
    Options per_job = opt;
    // With 8 processors and 3 files at once, each file gets 2 threads; with more files than
    // processors the division gives 0, raised to 1.
    if (per_job.threads == 0)
        per_job.threads = std::max(1, usable_processors() / std::max(1, thread_count));

    // Each index is handed out once, and the job list no longer changes, so workers read it
    // without a lock.
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0}, copied{0};
    std::mutex reports_mutex;
    std::int64_t frames_in = 0;
    const auto started = std::chrono::steady_clock::now();
    const auto work = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            const auto &[job, clash] = jobs[i];
            try {
                // Thrown before the job runs, so the earlier input's output is not overwritten.
                if (!clash.empty())
                    throw Failure("its output '" + job.output + "' would be that of '" + clash + "'");
                const JobReport report = run_job(per_job, job, progress);
                copied += report.passed_through ? 1 : 0;
                std::lock_guard<std::mutex> lock(reports_mutex);
                // Only jobs that finish add their frames.
                frames_in += report.frames_in;
            } catch (const std::exception &e) {
                ++failed;
                progress.message(job.input + ": " + e.what());
            }
            // Outside the try, so failed files count as done too.
            progress.file_done();
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is a worker itself.
    for (int t = 1; t < thread_count; ++t)
        threads.emplace_back(work);
    work();
    // After the joins frames_in can be read without the mutex.
    for (std::thread &t : threads)
        t.join();
    progress.finish();

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int total = static_cast<int>(jobs.size());
    if (copied > 0 && !opt.quiet)
        progress.message("note: " + std::to_string(copied.load()) +
                         (copied == 1 ? " file was" : " files were") +
                         " at the output rate already, the samples copied as they are "
                         "(--force-convert converts them anyway)");
    if (!opt.quiet)
        std::printf("%d of %d file%s converted into '%s', %d failed, %lld frames in, %d job%s, %.2f s\n",
                    total - failed.load(), total, total == 1 ? "" : "s", opt.output_dir.c_str(),
                    failed.load(), static_cast<long long>(frames_in), thread_count,
                    thread_count == 1 ? "" : "s", seconds);
    return failed > 0 ? kExitFailure : kExitOk;
}

}  // namespace resample
