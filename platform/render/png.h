#pragma once

#include <string>
#include <vector>

namespace engine {

/// Writes RGBA rows (top row first) as a PNG file; false with a one-line error naming it.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error);

} // namespace engine
