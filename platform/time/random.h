#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

namespace engine {

/// A seeded random source with the same sequence on every standard library
/// (the std distributions differ between them, so none is used).
class Random {
public:
    static void Seed(uint64_t seed);
    /// Uniform in [0, 1).
    static float Value();
    /// Uniform in [min, max).
    static float Range(float min, float max) { return min + (max - min) * Value(); }
    /// Uniform integer in [min, max).
    static int Range(int min, int max);
    /// A point drawn uniformly inside the unit sphere.
    static glm::vec3 InsideUnitSphere();

private:
    static uint64_t Next();
    static inline uint64_t state_ = 0x853c49e6748fea9bULL;
};

} // namespace engine
