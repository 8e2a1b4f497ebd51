// gen_tables: writes the three filter coefficient tables of the sinc
// converters as C++ sources of literal constant data.
//
//   gen_tables OUTDIR            write best_table.cpp, medium_table.cpp and
//                                fastest_table.cpp into OUTDIR
//   gen_tables --report          also re-evaluate every table in double and
//                                long double and list the entries that would
//                                round to another float
//
// Each table is one half of a Kaiser-windowed sinc low-pass, `step` entries
// per input period:
//   m(i) = sinc(c i / step) * I0(beta sqrt(1 - (i/L)^2)) / I0(beta),
//   i = 0 .. n-2;  m(n-1) = 0;
//   entry i = K m(i) rounded to the nearest float (ties to even), with K
//   chosen so that m(0) + 2 (m(1) + ... + m(n-1)) scales to `step`.
//
// The committed values are evaluated in quadruple precision (__float128,
// 113-bit significand) from the decimal parameters below, with the sine's
// argument reduced exactly, so every entry is the correctly rounded float of
// the exact value. A plain double evaluation gives the same floats for the
// medium and fastest tables; in the best table a handful of entries next to
// zero crossings far out depend on the last bits of a double evaluation, and
// there the correctly rounded neighbour is the one we keep (see --report).
//
// The generator needs GCC's __float128 and libquadmath; the sources it
// writes are plain C++ and the same on every target.

#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using quad = __float128;

struct TableSpec {
    const char* name;      // variable name, also the file's stem
    const char* len_name;  // length constant of coeff_table.h
    int n;                 // entries
    int step;              // entries per input period
    const char* beta;      // window shape
    const char* half_width;  // window half-width L, in entries
    const char* cutoff;    // c, fraction of the input Nyquist frequency
};

// The parameters are kept as decimal text: each evaluation parses them at its
// own precision, so the cutoff is used with all its digits.
constexpr TableSpec kTables[] = {
    {"best_table", "BEST_TABLE_LEN", 340239, 2381, "16.05", "340238.5",
     "0.9657284220945"},
    {"medium_table", "MEDIUM_TABLE_LEN", 22438, 491, "12.25", "22437.5",
     "0.9190630810192"},
    {"fastest_table", "FASTEST_TABLE_LEN", 2464, 128, "10.08", "2462",
     "0.8314706885205"},
};

// The few operations the evaluation needs, for each precision.
template <class T> struct Ops;
template <> struct Ops<double> {
    static double parse(const char* s) { return std::strtod(s, nullptr); }
    static double sin(double x) { return std::sin(x); }
    static double sqrt(double x) { return std::sqrt(x); }
    static double nearbyint(double x) { return std::nearbyint(x); }
    static constexpr double pi = std::numbers::pi_v<double>;
    static constexpr double eps = 0x1p-53;
};
template <> struct Ops<long double> {
    static long double parse(const char* s) { return std::strtold(s, nullptr); }
    static long double sin(long double x) { return std::sin(x); }
    static long double sqrt(long double x) { return std::sqrt(x); }
    static long double nearbyint(long double x) { return std::nearbyint(x); }
    static constexpr long double pi = std::numbers::pi_v<long double>;
    static constexpr long double eps = 0x1p-64L;
};
template <> struct Ops<quad> {
    static quad parse(const char* s) { return strtoflt128(s, nullptr); }
    static quad sin(quad x) { return sinq(x); }
    static quad sqrt(quad x) { return sqrtq(x); }
    static quad nearbyint(quad x) { return nearbyintq(x); }
    static inline const quad pi = M_PIq;
    static inline const quad eps = FLT128_EPSILON / 2;
};

// I0 by its power series: all terms are positive, so summing until they no
// longer change the sum is accurate to a few units in the last place.
template <class T> T bessel_i0(T z) {
    const T q = z * z / 4;
    T term = 1;
    T sum = 1;
    for (int k = 1; term > sum * Ops<T>::eps; ++k) {
        term = term * q / (T(k) * T(k));
        sum += term;
    }
    return sum;
}

// How a table is evaluated: `careful` forms 1 - x^2 as (L - i)(L + i) / L^2
// and reduces the sine's argument by the nearest whole number of half turns
// before multiplying by pi, so that neither cancels; plain evaluation writes
// the formula as it reads.
enum class Style { careful, plain };

// K m(i) for every entry, unrounded.
template <class T>
std::vector<T> evaluate(const TableSpec& t, Style style) {
    using O = Ops<T>;
    const T beta = O::parse(t.beta);
    const T L = O::parse(t.half_width);
    const T c = O::parse(t.cutoff);
    const T step = T(t.step);
    const T i0_beta = bessel_i0(beta);

    std::vector<T> m(t.n);
    for (int i = 0; i <= t.n - 2; ++i) {
        const T ti = T(i);
        T root;  // sqrt(1 - (i/L)^2)
        if (style == Style::careful) {
            root = O::sqrt((L - ti) * (L + ti)) / L;
        } else {
            const T x = ti / L;
            root = O::sqrt(1 - x * x);
        }
        const T window = bessel_i0(beta * root) / i0_beta;
        T sinc = 1;
        if (i > 0) {
            const T u = c * ti / step;
            T s;
            if (style == Style::careful) {
                const T k = O::nearbyint(u);
                s = O::sin(O::pi * (u - k));  // u - k is exact
                if (std::fmod(static_cast<double>(k), 2.0) != 0) s = -s;
            } else {
                s = O::sin(O::pi * u);
            }
            sinc = s / (O::pi * u);
        }
        m[i] = sinc * window;
    }
    m[t.n - 1] = 0;

    T rest = 0;
    for (int i = 1; i < t.n; ++i) rest += m[i];
    const T K = step / (m[0] + 2 * rest);
    for (T& v : m) v = K * v;
    return m;
}

// The committed values.
std::vector<float> round_to_float(const std::vector<quad>& exact) {
    std::vector<float> out(exact.size());
    for (std::size_t i = 0; i < exact.size(); ++i)
        out[i] = static_cast<float>(exact[i]);  // correctly rounded, ties to even
    return out;
}

// A float as a C++ hexadecimal literal with the fewest digits: exact, and
// independent of the C library's formatting.
std::string hex_literal(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int biased = static_cast<int>((bits >> 23) & 0xff);
    std::uint32_t frac = bits & 0x7fffff;
    if (biased == 0 && frac == 0) return negative ? "-0.0f" : "0.0f";
    if (biased == 0xff) {
        std::fprintf(stderr, "gen_tables: non-finite coefficient\n");
        std::exit(1);
    }
    int exponent = biased - 127;
    const char* lead = "1";
    if (biased == 0) {  // subnormal: 0.f x 2^-126
        lead = "0";
        exponent = -126;
    }
    std::string digits;
    std::uint32_t f24 = frac << 1;  // 24 bits, six hex digits
    for (int shift = 20; shift >= 0; shift -= 4)
        digits += "0123456789abcdef"[(f24 >> shift) & 0xf];
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    std::string s = negative ? "-0x" : "0x";
    s += lead;
    if (!digits.empty()) s += "." + digits;
    s += "p" + std::to_string(exponent) + "f";
    return s;
}

std::string table_source(const TableSpec& t, const std::vector<float>& coeffs) {
    std::ostringstream o;
    o << "// Generated by tools/gen_tables.cpp, run from the repository's root as\n"
         "//   gen_tables sinc/tables\n"
         "// Do not edit: change the generator and run it again.\n"
         "//\n"
         "// One half of a Kaiser-windowed sinc low-pass: beta "
      << t.beta << ", window half-width\n// " << t.half_width
      << " entries, cutoff " << t.cutoff << " of the input Nyquist frequency, "
      << t.step << " entries\n// per input period, scaled to unit gain; "
      << t.n << " entries, the last one zero.\n"
         "#include \"coeff_table.h\"\n"
         "\n"
         "constinit const COEFF_TABLE<" << t.len_name << "> " << t.name
      << " = {\n    " << t.step << ",\n    {\n";
    constexpr int kPerLine = 6;
    for (int i = 0; i < t.n; ++i) {
        if (i % kPerLine == 0) o << "        ";
        o << hex_literal(coeffs[i]) << ',';
        o << ((i % kPerLine == kPerLine - 1 || i == t.n - 1) ? "\n" : " ");
    }
    o << "    },\n};\n";
    return o.str();
}

std::string quad_text(quad v) {
    char buf[64];
    quadmath_snprintf(buf, sizeof buf, "%.15Qe", v);
    return buf;
}

// Where the exact value lies between the two floats around it: 0 is a
// rounding tie, 0.5 a float itself.
double tie_margin(quad v, float f) {
    if (v == quad(f)) return 0.5;
    const float g = std::nextafter(f, v > quad(f) ? INFINITY : -INFINITY);
    const quad mid = (quad(f) + quad(g)) / 2;
    return static_cast<double>(fabsq(v - mid) / fabsq(quad(g) - quad(f)));
}

// Compares the committed floats with those of cheaper evaluations and lists
// the entries where any of them rounds the other way.
void report(const TableSpec& t, const std::vector<quad>& exact,
            const std::vector<float>& chosen) {
    const auto plain_d = evaluate<double>(t, Style::plain);
    const auto careful_d = evaluate<double>(t, Style::careful);
    const auto careful_ld = evaluate<long double>(t, Style::careful);
    int differ[3] = {0, 0, 0};
    double least_margin = 1;
    int least_at = 0;
    std::printf("%s: %d entries\n", t.name, t.n);
    for (int i = 0; i < t.n; ++i) {
        const float alt[3] = {static_cast<float>(plain_d[i]),
                              static_cast<float>(careful_d[i]),
                              static_cast<float>(careful_ld[i])};
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            if (alt[k] != chosen[i]) {
                ++differ[k];
                any = true;
            }
        }
        const double margin = tie_margin(exact[i], chosen[i]);
        if (margin < least_margin) {
            least_margin = margin;
            least_at = i;
        }
        if (any) {
            std::printf(
                "  entry %6d  exact %s  kept %.9g (%s)  margin %.3g  "
                "double %s  double-careful %s  long-double %s\n",
                i, quad_text(exact[i]).c_str(), chosen[i],
                hex_literal(chosen[i]).c_str(), margin,
                alt[0] == chosen[i] ? "same" : hex_literal(alt[0]).c_str(),
                alt[1] == chosen[i] ? "same" : hex_literal(alt[1]).c_str(),
                alt[2] == chosen[i] ? "same" : hex_literal(alt[2]).c_str());
        }
    }
    std::printf(
        "  rounds differently: double %d, double-careful %d, long double %d\n"
        "  closest to a rounding tie: entry %d, %.3g of a float step away\n",
        differ[0], differ[1], differ[2], least_at, least_margin);
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "gen_tables: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* outdir = nullptr;
    bool want_report = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--report") == 0)
            want_report = true;
        else if (!outdir && argv[a][0] != '-')
            outdir = argv[a];
        else {
            outdir = nullptr;
            want_report = false;
            break;
        }
    }
    if (!outdir && !want_report) {
        std::fprintf(stderr, "usage: gen_tables [--report] [OUTDIR]\n");
        return 2;
    }
    for (const TableSpec& t : kTables) {
        const auto exact = evaluate<quad>(t, Style::careful);
        const auto coeffs = round_to_float(exact);
        if (want_report) report(t, exact, coeffs);
        if (outdir &&
            !write_file(std::string(outdir) + "/" + t.name + ".cpp",
                        table_source(t, coeffs)))
            return 1;
    }
    return 0;
}
