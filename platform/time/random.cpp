#include "platform/time/random.h"

namespace engine {

void Random::Seed(uint64_t seed) {
    state_ = seed * 0x9E3779B97F4A7C15ULL + 0x853c49e6748fea9bULL;
    Next();
}

uint64_t Random::Next() {
    // splitmix64: small, fast and good enough for gameplay.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

float Random::Value() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The span of two ints needs 64 bits (INT_MIN to INT_MAX overflows an int).
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Next() % span));
}

glm::vec3 Random::InsideUnitSphere() {
    // Rejection sampling keeps the distribution uniform in volume.
    for (;;) {
        glm::vec3 p(Value() * 2 - 1, Value() * 2 - 1, Value() * 2 - 1);
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

} // namespace engine
