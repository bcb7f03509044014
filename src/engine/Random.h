#pragma once
// The one seeded generator of a game world: a seed reproduces a game on every machine.
#include <cstdint>
#include <random>

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1)
        : gen_(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32))) {}
    void seed(uint64_t s) { gen_.seed(static_cast<std::mt19937::result_type>(s ^ (s >> 32))); }
    /// Uniform in [0, 1], in single precision, computed the same way everywhere.
    float value() { return static_cast<float>(gen_() >> 8) * (1.f / 16777215.f); }
    /// Uniform in [lo, hi).
    float range(float lo, float hi) {
        return lo + (hi - lo) * (static_cast<float>(gen_() >> 8) * (1.f / 16777216.f));
    }
    /// Uniform integer in [lo, hi) (hi exclusive); lo when the range is empty.
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(gen_() % static_cast<uint32_t>(hi - lo));
    }

  private:
    std::mt19937 gen_;
};

}  // namespace engine
