/*
 * Reads the command line into an Options. A table holds one rule for each option, with its
 * spellings, whether it takes a value, and a function that stores the value. parse_options walks
 * the arguments once, finds each option's rule and applies it at once, and sets the other
 * arguments aside as file names. Checks that involve several options wait until all have been
 * read, so their order on the command line does not matter. Bad usage of any kind leaves as a
 * UsageError, and a run that converts nothing skips those later checks.
 */
#include "options.h"

#include <sndfile.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "converters.h"
#include "failure.h"

namespace resample {

namespace {

// One of a few named values: "none" or "tpdf".
template <typename T>
T parse_named(const std::string &text, const char *what,
              std::initializer_list<std::pair<const char *, T>> names) {
    // Gathered while comparing, so that the message can list the choices: "none or tpdf" for the
    // dither.
    std::string known;
    for (const auto &[name, value] : names) {
        if (text == name)
            return value;
        known += (known.empty() ? "" : " or ") + std::string(name);
    }
    throw UsageError("unknown " + std::string(what) + " '" + text + "' (use " + known + ")");
}

// The raw input's description as the options give it, checked whole once
// they are all read.
struct RawParts {
    // Each part is optional by itself, so that parse_options can tell a description half given
    // from none at all.
    std::optional<int> rate, channels, subtype;
};

// One option of the command line. `apply` writes to the Options or to the raw parts, and may throw
// UsageError for a bad value.
struct OptionRule {
    const char *short_name;  // "-r", or nullptr
    const char *long_name;   // "--rate"
    bool takes_value;
    // The string is empty for an option that takes no value.
    std::function<void(Options &, RawParts &, const std::string &)> apply;
};

// Built at the first call and kept until the program ends, so the pointers find_option returns
// into it stay valid. A new option needs a rule here and its lines in usage_text, as nothing ties
// the two together.
const std::vector<OptionRule> &option_rules() {
    static const std::vector<OptionRule> rules = {
        {"-r", "--rate", true,
         [](Options &o, RawParts &, const std::string &v) { o.rate = parse_rate(v); }},
        {nullptr, "--ratio", true,
         [](Options &o, RawParts &, const std::string &v) { o.ratio = parse_ratio(v); }},
        {"-c", "--converter", true,
         [](Options &o, RawParts &, const std::string &v) { o.converter = parse_converter(v); }},
        {"-f", "--format", true,
         [](Options &o, RawParts &, const std::string &v) {
             // "keep" is allowed for the output, which has an input's format to fall back on.
             o.sample_format = parse_sample_format(v, true);
         }},
        {nullptr, "--dither", true,
         [](Options &o, RawParts &, const std::string &v) {
             o.dither = parse_named<DitherChoice>(
                 v, "dither", {{"none", DitherChoice::kNone}, {"tpdf", DitherChoice::kTpdf}});
         }},
        {nullptr, "--length", true,
         [](Options &o, RawParts &, const std::string &v) {
             o.length = parse_named<LengthChoice>(
                 v, "length", {{"exact", LengthChoice::kExact}, {"all", LengthChoice::kAll}});
         }},
        {nullptr, "--force-convert", false,
         [](Options &o, RawParts &, const std::string &) { o.force_convert = true; }},
        {nullptr, "--gain", true,
         [](Options &o, RawParts &, const std::string &v) { o.gain_db = parse_gain(v); }},
        {nullptr, "--guard", false,
         [](Options &o, RawParts &, const std::string &) { o.guard = true; }},
        {nullptr, "--non-finite", true,
         [](Options &o, RawParts &, const std::string &v) {
             o.non_finite = parse_named<NonFiniteChoice>(
                 v, "non-finite choice", {{"fail", NonFiniteChoice::kFail}, {"zero", NonFiniteChoice::kZero}});
         }},
        {nullptr, "--force", false,
         [](Options &o, RawParts &, const std::string &) { o.force = true; }},
        {"-t", "--type", true,
         [](Options &o, RawParts &, const std::string &v) {
             o.type = type_for_name(v);
             // A major type of 0 marks a name that is not known.
             if (o.type.major == 0)
                 throw UsageError("unknown file type '" + v + "' (wav, flac, caf, aiff, ogg, raw, ...)");
         }},
        {nullptr, "--in-rate", true,
         [](Options &, RawParts &raw, const std::string &v) { raw.rate = parse_rate(v); }},
        {nullptr, "--channels", true,
         [](Options &, RawParts &raw, const std::string &v) {
             raw.channels = parse_count(v, 1024, "channel count");
         }},
        {nullptr, "--encoding", true,
         [](Options &, RawParts &raw, const std::string &v) {
             // No "keep" here: headerless input has no format of its own to keep.
             raw.subtype = parse_sample_format(v, false);
         }},
        {"-o", "--output-dir", true,
         [](Options &o, RawParts &, const std::string &v) {
             // An empty directory, as from "--output-dir=", would look to parse_options as if the
             // option had not been given, and the run would not be taken for a batch.
             if (v.empty())
                 throw UsageError("option --output-dir needs a directory");
             o.output_dir = v;
         }},
        {"-j", "--jobs", true,
         [](Options &o, RawParts &, const std::string &v) {
             // parse_count gives at least 1, which leaves 0 to mean that --jobs was not given.
             o.jobs = parse_count(v, kMostJobs, "job count");
         }},
        {nullptr, "--threads", true,
         [](Options &o, RawParts &, const std::string &v) {
             o.threads = parse_count(v, kMostThreads, "thread count");
         }},
        {"-q", "--quiet", false, [](Options &o, RawParts &, const std::string &) { o.quiet = true; }},
        {nullptr, "--demo", false,
         [](Options &o, RawParts &, const std::string &) { o.action = Options::Action::kDemo; }},
        {"-h", "--help", false,
         [](Options &o, RawParts &, const std::string &) { o.action = Options::Action::kHelp; }},
        {nullptr, "--version", false,
         [](Options &o, RawParts &, const std::string &) { o.action = Options::Action::kVersion; }},
    };
    return rules;
}

// The option an argument names, with the value written into it: "-r48000"
// and "--rate=48000" as well as "-r 48000" and "--rate 48000".
const OptionRule *find_option(const std::string &arg, std::optional<std::string> *inline_value) {
    // Returns the first rule that matches and sets *inline_value just when the argument itself
    // holds a value; otherwise the caller has to fetch one.
    for (const OptionRule &rule : option_rules()) {
        const std::string long_name = rule.long_name;
        if (arg == long_name)
            return &rule;
        // The "=" is part of the match, so one long name cannot be taken for the start of another.
        // "--rate=" gives an empty value, not a missing one, and so does not swallow the next
        // argument.
        if (arg.rfind(long_name + "=", 0) == 0) {
            *inline_value = arg.substr(long_name.size() + 1);
            return &rule;
        }
        // A std::string must not be made from the null pointer that stands for no short name.
        if (rule.short_name == nullptr)
            continue;
        const std::string short_name = rule.short_name;
        if (arg == short_name)
            return &rule;
        // "-r48000" gives "48000". Options without a value are left out, so "-qh" is not read as
        // -q and -h but is unknown. "-r=48000" gives "=48000", which parse_rate refuses.
        if (rule.takes_value && arg.size() > 2 && arg.rfind(short_name, 0) == 0) {
            *inline_value = arg.substr(2);
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace

// One string literal, so the caller has nothing to free. The names and limits in it are plain text
// and have to be kept in step with the rules and parsers by hand.
const char *usage_text() {
    return "usage: quilvane-resample INPUT OUTPUT (--rate HZ | --ratio R) [options]\n"
           "       quilvane-resample -o DIR INPUT... (--rate HZ | --ratio R) [options]\n"
           "       quilvane-resample --demo\n"
           "\n"
           "Converts an audio file (WAV, FLAC, AIFF, and whatever else libsndfile reads)\n"
           "to another sample rate. The output's file type follows its extension; the\n"
           "channel count and, unless --format says otherwise, the sample format are kept.\n"
           "An INPUT or OUTPUT of - is standard input or output; then nothing but the\n"
           "audio goes to standard output. With -o, each INPUT is converted into DIR under\n"
           "its own name (with the extension of -t's type, if given).\n"
           "\n"
           "  -r, --rate HZ          target sample rate: 48000, 48000.0, 48k, 44.1k\n"
           "      --ratio R          output rate / input rate, 1/256 to 256: 0.5, 1/2, 160/147\n"
           "  -c, --converter NAME   best, medium, fastest, zoh, linear or 0 to 4 (default best);\n"
           "                         also sinc-best, sinc-medium, sinc-fastest and hold\n"
           "  -f, --format FMT       keep, pcm8, u8, pcm16, pcm24, pcm32, float, double, ulaw,\n"
           "                         alaw (default keep)\n"
           "      --dither KIND      none, or tpdf: triangular dither before rounding to\n"
           "                         integers (default: tpdf for 8- and 16-bit output)\n"
           "      --length KIND      exact: round(input frames x output rate / input rate)\n"
           "                         frames (the default); all: every frame the converter makes\n"
           "      --force-convert    convert at the input's own rate too (by default its\n"
           "                         samples are copied unchanged)\n"
           "      --gain DB          multiply the converted samples by DB decibels: -3, +1.5\n"
           "      --guard            lower the gain just enough that no converted sample\n"
           "                         clips (the converter's overs too); reads the input\n"
           "                         twice, so not from a pipe\n"
           "      --non-finite KIND  NaN or Inf in the input: fail (the default: the run\n"
           "                         fails, naming the frame and channel) or zero (each\n"
           "                         replaced by 0, with a warning)\n"
           "      --force            replace an output file that is write-protected, as\n"
           "                         cp -f does (by default: Permission denied)\n"
           "  -t, --type TYPE        the output's type where its name does not tell it\n"
           "                         (standard output): wav, flac, caf, aiff, ogg, raw, ...;\n"
           "                         by default the input's\n"
           "      --in-rate HZ       raw input (no header; -t raw for standard input):\n"
           "      --channels N       its rate, channel count and sample encoding (pcm16,\n"
           "      --encoding ENC     pcm24, float, ... as for --format), little-endian\n"
           "  -o, --output-dir DIR   a batch: every INPUT into DIR, which is made if missing\n"
           "  -j, --jobs N           files converted at once in a batch (default: one per\n"
           "                         processor)\n"
           "      --threads N        threads converting each file, the same output for\n"
           "                         every N (default: one per processor, shared among\n"
           "                         a batch's jobs)\n"
           "  -q, --quiet            no progress bar, notes or summary (warnings remain)\n"
           "      --demo             convert a generated test signal with every converter\n"
           "  -h, --help             this text\n"
           "      --version          the library's version\n"
           "\n"
           "Values may follow their option as -r48000 or --rate=48000.\n"
           "Integer output that would exceed full scale is clipped and the clipped samples\n"
           "are counted. The output is written to a hidden temporary file in its directory,\n"
           ".NAME.quilvane-partial-XXXXXX, renamed to NAME when complete and removed when\n"
           "the run fails or is interrupted (only SIGKILL can leave one behind). Writing\n"
           "through a symbolic link replaces its target; a file replaced keeps its mode.\n"
           "Standard input holding FLAC, CAF, RF64 or VOC, and standard output into a pipe\n"
           "in a type other than WAV, FLAC, raw, AU or Ogg, go through an unnamed file in\n"
           "$TMPDIR (else /tmp) that nothing can leave behind. The input is never\n"
           "overwritten. More in quilvane-resample(1).\n";
}

Options parse_options(int argc, char **argv) {
    Options opt;
    // Running the program bare shows the demo, where any argument at all leads to the parsing
    // below.
    if (argc <= 1) {
        opt.action = Options::Action::kDemo;
        return opt;
    }
    std::vector<std::string> positional;
    RawParts raw;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is shorter than 2 characters and so counts as a file name, standing for
        // standard input or output. So does every argument after "--".
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            // From here on names that begin with a dash can be given, as in "-- -take1.wav
            // out.wav".
            options_done = true;
            continue;
        }
        std::optional<std::string> value;
        const OptionRule *rule = find_option(arg, &value);
        if (rule == nullptr)
            throw UsageError("unknown option '" + arg + "' (see --help)");
        // Reached by "--quiet=1"; "-q1" matches no rule and was refused above as unknown.
        if (!rule->takes_value && value)
            throw UsageError("option " + std::string(rule->long_name) + " takes no value");
        // The next argument is the value whatever it looks like, so that "--gain -3" works. By the
        // same rule "-o --quiet" names a directory "--quiet".
        if (rule->takes_value && !value) {
            if (i + 1 >= argc)
                throw UsageError("option " + arg + " needs a value");
            // Moving i on keeps the value from being read again as an option or a file name.
            value = argv[++i];
        }
        // Applied in the order given, so an option repeated overwrites its earlier value: "-r
        // 44100 -r 48000" converts to 48000.
        rule->apply(opt, raw, value.value_or(""));
    }
    // Help, version and demo need no files or rate, so they return before those are asked for.
    // Every argument has been read by now, so an unknown option still fails beside --help, and the
    // last of the three given decides.
    if (opt.action != Options::Action::kConvert)
        return opt;
    // A non-empty directory is what makes the run a batch, and main tells it by the same test.
    // Every file name is then an input, and opt.input and opt.output are not set.
    if (!opt.output_dir.empty()) {
        if (positional.empty())
            throw UsageError("no input files given for --output-dir (see --help)");
        for (const std::string &input : positional)
            if (input == "-")
                throw UsageError("standard input cannot be one of a batch's inputs");
        opt.inputs = positional;
    } else {
        // Without a directory exactly two names are needed, the input first. Too few are told
        // apart: none at all, or the output alone missing.
        if (positional.size() < 2)
            throw UsageError(positional.empty() ? "no input and output files given (see --help)"
                                                : "no output file given");
        // The third name is the one shown, being the first that has no place.
        if (positional.size() > 2)
            throw UsageError("unexpected argument '" + positional[2] +
                             "' (several inputs need --output-dir DIR)");
        opt.input = positional[0];
        opt.output = positional[1];
    }
    // Checked here and not in the rule, as --output-dir may come after --jobs.
    if (opt.jobs != 0 && opt.output_dir.empty())
        throw UsageError("--jobs is for a batch: give its inputs and --output-dir DIR");
    // With the next check this leaves exactly one of the two set, so later code can take whichever
    // is there.
    if (opt.rate && opt.ratio)
        throw UsageError("give either --rate or --ratio, not both");
    if (!opt.rate && !opt.ratio)
        throw UsageError("give the target rate with --rate HZ or --ratio R");
    // One part given makes all three required: "--in-rate 44100" alone fails. With none given, "-t
    // raw - out.wav" is refused by the other branch, since the output's extension already names
    // its type; with "-" as the output, raw is taken as the output's type and passes.
    if (raw.rate || raw.channels || raw.subtype) {
        if (!raw.rate || !raw.channels || !raw.subtype)
            throw UsageError("raw input needs all of --in-rate, --channels and --encoding");
        // The three can be dereferenced because the check above threw if one was unset.
        opt.raw = RawFormat{*raw.rate, *raw.channels, *raw.subtype};
    } else if (opt.type.major == SF_FORMAT_RAW && opt.input == "-" && opt.output != "-" &&
               type_for_name(extension_of(opt.output)).major != 0) {
        // -t names no output's type here, so it is the input's.
        throw UsageError("raw standard input needs --in-rate, --channels and --encoding");
    }
    return opt;
}

}  // namespace resample
