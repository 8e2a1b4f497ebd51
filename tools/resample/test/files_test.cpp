// What happens to the files around the output: links followed and kept,
// modes and owners kept, temporary names that fit.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_fixture.h"
#include "sf_info.h"

namespace {

using namespace cli_test;

mode_t mode_of(const fs::path &file) {
    struct stat st {};
    EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
}

// A symbolic link as the output: its target is replaced (or made, when the
// link dangles) and keeps its mode, the link stays as it was, and no
// temporary file is left beside either.
TEST_F(CliTest, WritingThroughASymlinkReplacesItsTarget) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2000);
    fs::create_directory(path("sub"));
    const struct {
        std::vector<std::pair<std::string, std::string>> links;  // name, text; the first is given
        const char *target;
        bool target_exists;
    } cases[] = {
        {{{"near.wav", "real.wav"}}, "real.wav", true},
        {{{"down.wav", "sub/down-real.wav"}}, "sub/down-real.wav", true},
        {{{"chain.wav", "hop.wav"}, {"hop.wav", "sub/chained.wav"}}, "sub/chained.wav", true},
        {{{"abs.wav", (dir_ / "sub/absolute.wav").string()}}, "sub/absolute.wav", true},
        {{{"sub/up.wav", "../up-real.wav"}}, "up-real.wav", true},
        {{{"dangling.wav", "sub/new.wav"}}, "sub/new.wav", false},
    };
    for (const auto &c : cases) {
        const std::string given = c.links.front().first;
        SCOPED_TRACE(given);
        if (c.target_exists) {
            std::ofstream(path(c.target)) << "old contents\n";
            fs::permissions(path(c.target), fs::perms(0640));
        }
        for (const auto &[name, text] : c.links)
            fs::create_symlink(text, path(name));
        const RunResult r = run({"in.wav", given, "-r", "48000", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto &[name, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(path(name))) << name;
            EXPECT_EQ(fs::read_symlink(path(name)).string(), text) << name;
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path(c.target))));
        EXPECT_EQ(rate_of(read_audio(path(c.target)).info), 48000);
        if (c.target_exists) {
            EXPECT_EQ(mode_of(path(c.target)), 0640u);
        }
    }
    for (const fs::path &dir : {dir_, dir_ / "sub"})
        for (const std::string &name : names_in(dir))
            EXPECT_EQ(name.find("quilvane-partial"), std::string::npos) << name;
}

// A replaced file keeps its mode (and, where the tool may give it, its
// owner); a new one gets the mode the creation mask allows.
TEST_F(CliTest, ModesAndOwnersAreKept) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2000);
    for (const mode_t mode : {0640u, 0604u, 0600u, 0664u}) {
        SCOPED_TRACE(mode);
        std::ofstream(path("out.wav")) << "old contents\n";
        ASSERT_EQ(chmod(path("out.wav").c_str(), mode), 0);
        ASSERT_EQ(run({"in.wav", "out.wav", "-r", "48000", "-q"}).status, 0);
        EXPECT_EQ(mode_of(path("out.wav")), mode);
        EXPECT_EQ(rate_of(read_audio(path("out.wav")).info), 48000);
    }
    for (const mode_t mask : {022u, 027u, 077u}) {
        SCOPED_TRACE(mask);
        fs::remove(path("new.wav"));
        const mode_t old_mask = umask(mask);
        const RunResult r = run({"in.wav", "new.wav", "-r", "48000", "-q"});
        umask(old_mask);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(mode_of(path("new.wav")), 0666u & ~mask);
    }
    if (geteuid() != 0)
        return;  // only root may give a file to another owner
    std::ofstream(path("owned.wav")) << "old contents\n";
    ASSERT_EQ(chown(path("owned.wav").c_str(), 1234, 5678), 0);
    ASSERT_EQ(run({"in.wav", "owned.wav", "-r", "48000", "-q"}).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(path("owned.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
}

// A write-protected output is refused, as cp and sox refuse it, though the
// rename that replaces it would not be stopped by its mode; --force
// replaces it, keeping the mode. In a batch such a file fails alone.
TEST_F(CliTest, WriteProtectedOutputNeedsForce) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2000);
    write_tones(path("in2.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2000);
    const std::string old_contents = "old contents\n";
    const auto protect = [&](const fs::path &file) {
        std::ofstream(file) << old_contents;
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    };
    protect(path("p.wav"));
    fs::create_directory(path("out"));
    fs::permissions(path("out"), fs::perms::all);  // for the ordinary user
    protect(path("out/in.wav"));
    const auto before = listing();
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;  // on stderr, or nullptr for none
        bool replaced;
    } cases[] = {
        {{"in.wav", "p.wav", "-r", "48000", "-q"}, 1,
         "quilvane-resample: cannot write 'p.wav': Permission denied (--force replaces a "
         "write-protected file)\n",
         false},
        {{"-o", "out", "-r", "48000", "-q", "in.wav", "in2.wav"}, 1,
         "quilvane-resample: in.wav: cannot write 'out/in.wav': Permission denied (--force replaces "
         "a write-protected file)\n",
         false},
        {{"in.wav", "p.wav", "-r", "48000", "-q", "--force"}, 0, "", true},
        {{"-o", "out", "-r", "48000", "-q", "--force", "in.wav", "in2.wav"}, 0, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[1]);
        const RunResult r = run_unprivileged(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.message);
        const bool batch = c.args[0] == "-o";
        const fs::path target = batch ? path("out/in.wav") : path("p.wav");
        EXPECT_EQ(slurp(target) == old_contents, !c.replaced);
        EXPECT_EQ(mode_of(target), 0444u);
        if (batch) {
            EXPECT_EQ(rate_of(read_audio(path("out/in2.wav")).info), 48000) << "the batch's other file";
            fs::remove(path("out/in2.wav"));
        }
        if (c.replaced)
            EXPECT_EQ(rate_of(read_audio(target).info), 48000);
    }
    EXPECT_EQ(listing(), before);
}

// The temporary name must fit in a directory entry even when the output's
// name nearly fills one.
TEST_F(CliTest, LongOutputNamesStillGetATemporaryFile) {
    write_tones(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2000);
    const std::string name = std::string(251, 'n') + ".wav";
    const RunResult r = run({"in.wav", name, "-r", "48000", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(), (std::set<std::string>{"in.wav", name}));
}

// --help names the temporary files, so that one left by SIGKILL can be
// recognised.
TEST_F(CliTest, HelpSaysWhereTemporaryFilesAreMade) {
    const RunResult r = run({"--help"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(".NAME.quilvane-partial-XXXXXX"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("in its directory"), std::string::npos) << r.out;
}

}  // namespace
