#pragma once

// A small whole game as an asset folder for runs of the real program: a camera, the managers,
// a model with four slots, four pieces of both shapes, the strip, the win panel and the pencil
// volley, in scenes/main.json, with `levels` levels that all use the same model.

#include <string>

namespace e2e {

void WriteFixtureAssets(const std::string& dir, int levels);

} // namespace e2e
