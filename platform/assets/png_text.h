#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

/// Text entries of a PNG file (tEXt chunks): keyword and value.
using PngText = std::vector<std::pair<std::string, std::string>>;

/// Reads the text entries of a PNG file (those before its image data); false with a one-line
/// error when the file cannot be read or is not a PNG.
bool ReadPngText(const std::string& path, PngText& out, std::string& error);

} // namespace engine
