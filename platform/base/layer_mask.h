#pragma once

#include <cstdint>

namespace engine {

/// A 32-bit set of layers.
struct LayerMask {
    uint32_t value = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
};

} // namespace engine
