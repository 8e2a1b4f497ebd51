// Replay of reference vectors: deterministic streams driven through the
// library in push or pull mode, each with the counts and the digest of the
// output that it must give.
//
//   std::vector<Vector> load_vectors(const std::string &path)
//       Every vector of a file; throws std::runtime_error on a line it cannot
//       read. One vector a line:
//         vNN mode=push|pull conv=ID ch=C frames=N seed=S r0=R0 r1=R1
//             inblock=B outcap=K : err=E calls=.. used=U made=M fnv=HEX
//   std::vector<Vector> vectors_of(const std::vector<Vector> &all, std::initializer_list<int> converters)
//       Those whose converter id is one of the given ones, in file order.
//   Outcome replay(const Vector &v, prepare = {}, output = nullptr)
//       Drives the vector's stream through a new converter, handed to prepare
//       (when given) before the first call; compare the result with
//       v.expected. When output is given, every output sample is appended.
//   std::uint64_t fnv_digest(const float *samples, long count)
//       The digest of count samples, as the vectors give it.
//   std::vector<float> vector_signal(const Vector &v)
//       The input stream: per channel c a 32-bit LCG from
//       S * 1000003 + c * 7919 + 12345, stepped x = x * 1664525 + 1013904223
//       for each sample, which is (float)(int32_t)x * 2^-32.
//
// Call k (from 0) uses R0 when (k / 4) % 2 == 0, else R1.
// Push mode offers at most B frames from the first unused one, with room for
// K frames, end_of_input set once the offer reaches the end; it stops on an
// error, or when a call with end_of_input set makes nothing.
// Pull mode supplies the next min(B, frames left) frames from a supply
// function and reads K frames a call until a read returns 0 (err is then
// src_error); used counts the frames supplied.
// The digest is FNV-1a 64 over the little-endian bytes of every output float
// in order. err -1: a push call before the end used and made nothing; err -2:
// far more calls than the stream can need.
#ifndef QUILVANE_TESTS_VECTOR_REPLAY_H
#define QUILVANE_TESTS_VECTOR_REPLAY_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "quilvane.h"

struct Outcome {
    int err = 0;
    long calls = 0;
    long used = 0;
    long made = 0;
    std::uint64_t fnv = 0;

    bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Outcome &o);

struct Vector {
    std::string id;
    bool pull = false;
    int converter = 0;
    int channels = 1;
    long frames = 0;
    std::uint32_t seed = 0;
    double r0 = 1.0;
    double r1 = 1.0;
    long in_block = 1;
    long out_cap = 1;
    Outcome expected;
};

std::ostream &operator<<(std::ostream &os, const Vector &v);

std::vector<Vector> load_vectors(const std::string &path);
std::vector<Vector> vectors_of(const std::vector<Vector> &all, std::initializer_list<int> converters);
std::vector<float> vector_signal(const Vector &v);
Outcome replay(const Vector &v, const std::function<void(SRC_STATE *)> &prepare = {},
               std::vector<float> *output = nullptr);
std::uint64_t fnv_digest(const float *samples, long count);

#endif
