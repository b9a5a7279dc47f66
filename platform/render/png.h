#pragma once

#include "platform/assets/png_text.h"

#include <string>
#include <vector>

namespace engine {

/// Writes RGBA rows (top row first) as a PNG file, with these text entries; false with a
/// one-line error naming it.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error, const PngText& text = {});

} // namespace engine
