// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>

namespace dovavu {

// The one uniform source in [0, 1) that the enemies' timers draw from.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual double draw() = 0;
};

// Never seeded by the game, so every start draws the same sequence: a draw is the generator's
// next 32-bit output divided by 2^32.
class StandardRandom final : public RandomSource {
  public:
    double draw() override { return static_cast<double>(engine_()) / kOutputs; }

  private:
    static constexpr double kOutputs = 4294967296.0;  // 2^32, one more than the largest output
    std::mt19937 engine_;                             // default seed, 5489
};

}  // namespace dovavu
