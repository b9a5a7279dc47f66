#pragma once

// A small whole game as an asset folder, for the game loop's tests and for runs of the real
// program: a camera, the managers, a model with four slots, four pieces of both shapes, the
// strip, the win panel and the pencil volley, with `levels` levels that all use the same model.

#include <string>

namespace testkit {

/// Writes the fixture into `dir`, its scene at `scene` (a path under `dir`).
void WriteGameFixture(const std::string& dir, int levels, const std::string& scene = "scenes/main.json");

/// Where the model's slots sit, local to its root at (0, 1, 0), by type Insert1 to Insert4.
inline constexpr float FIXTURE_SLOT_X[] = {-1, 1, -1, 1};
inline constexpr float FIXTURE_SLOT_Y[] = {1, 1, -1, -1};

} // namespace testkit
