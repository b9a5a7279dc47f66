#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

/// A JSON document; its objects keep their keys in the order they were read or set, so a
/// file written back reads as it was.
using Json = nlohmann::ordered_json;

/// Parses JSON text into `out` (left as it was on failure). False, with the parser's own words
/// in `error` ("parse error at line 1, column 5: ..." or "number overflow parsing '1e999'"), on
/// text that is not JSON or holds a number too large for a double. Every reader of JSON text
/// goes through this one function, so the program compiles the parser once.
[[nodiscard]] bool ParseJson(std::string_view text, Json& out, std::string& error);

/// The byte offset at which the text opens its (maxDepth + 1)th nested array or object, or
/// npos: a check before parsing, so that nothing walks a document deep enough to exhaust the
/// stack. Strings are skipped, escapes included; the parser judges the rest.
size_t JsonTooDeepAt(std::string_view text, int maxDepth);

/// The document as text: compact, or with `indent` spaces a level. Throws the library's
/// type_error for a string that is not UTF-8, as Json::dump does; the one place the program
/// compiles the writer.
std::string DumpJson(const Json& doc, int indent = -1);

} // namespace engine
