#pragma once
// The one seeded generator of a game world: a seed reproduces a game on every machine.
#include <cstdint>
#include <random>

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1)
        : gen_(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32))), seed_(seed) {}
    void seed(uint64_t s) {
        gen_.seed(static_cast<std::mt19937::result_type>(s ^ (s >> 32)));
        seed_ = s;
        draws_ = 0;
    }
    /// The seed and the draws taken since: together they are the generator's whole state,
    /// small enough for a replay to carry.
    uint64_t seedValue() const { return seed_; }
    uint64_t draws() const { return draws_; }
    /// Back to the state after `draws` draws from `s`.
    void restore(uint64_t s, uint64_t draws) {
        seed(s);
        gen_.discard(draws);
        draws_ = draws;
    }
    /// Uniform in [0, 1], in single precision, computed the same way everywhere.
    float value() { return static_cast<float>(next() >> 8) * (1.f / 16777215.f); }
    /// Uniform in [lo, hi).
    float range(float lo, float hi) {
        return lo + (hi - lo) * (static_cast<float>(next() >> 8) * (1.f / 16777216.f));
    }
    /// Uniform integer in [lo, hi) (hi exclusive); lo when the range is empty.
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo));
    }

  private:
    uint32_t next() {
        ++draws_;
        return static_cast<uint32_t>(gen_());
    }
    std::mt19937 gen_;
    uint64_t seed_ = 1;
    uint64_t draws_ = 0;
};

}  // namespace engine
