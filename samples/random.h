#pragma once

#include <cstdint>

namespace land::samples {

// Pseudo-random numbers for the sample commune: splitmix64 with our own mapping
// to doubles and ranges, so that the same seed gives the same commune with every
// compiler and standard library (the std:: distributions do not promise that).
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A double in [0, 1) built from the top 53 bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

    // An integer in [0, n); n > 0. The multiply-shift bias is far below what a
    // sample needs to care about.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32); }

    bool chance(double p) { return uniform() < p; }

    // An independent stream for one purpose, so that adding draws for one part
    // of the commune does not shift every other part.
    Random fork(std::uint64_t stream) const {
        Random r(m_state ^ (stream * 0xD1B54A32D192ED03ULL));
        r.next();
        return r;
    }

private:
    std::uint64_t m_state;
};

}  // namespace land::samples
