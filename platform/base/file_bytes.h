#pragma once

#include <string>

namespace engine {

/// Reads the whole file at `path` into `out`, as bytes. False, leaving `out`, when it cannot be
/// opened or read (a folder included), with errno as the failing call left it. Through the C
/// library rather than a stream: the browser's program then carries no iostreams and none of
/// the locale machinery they bring.
[[nodiscard]] bool ReadFileBytes(const std::string& path, std::string& out);

/// A number as a stream would print it by default: six significant digits, "0.5", "1e+06".
std::string ShortNumber(double value);

} // namespace engine
