#include "platform/base/json_text.h"

#include <nlohmann/json.hpp>

#include <string>

namespace engine {

bool ParseJson(std::string_view text, Json& out, std::string& error) {
    // The library's reader takes a NUL byte for the end of the text and would accept the
    // document before it, whatever follows; JSON text never holds one.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        error =
            "parse error at byte " + std::to_string(nul + 1) + ": a NUL byte, which JSON text never holds";
        return false;
    }
    Json doc;
    try {
        // The library's own DOM builder, through sax_parse: Json::parse would also bring in a
        // second parser, for filter callbacks, which nothing here uses.
        nlohmann::detail::json_sax_dom_parser<Json> dom(doc, true);
        Json::sax_parse(text, &dom);
    } catch (const nlohmann::json::exception& e) {
        // The text after the exception's "[json.exception.parse_error.101] " tag carries the
        // byte offset; a number too large for a double (out_of_range) is bad data like any other.
        const std::string what = e.what();
        const auto pos = what.find(e.id == 406 ? "number overflow" : "parse error");
        error = pos == std::string::npos ? what : what.substr(pos);
        return false;
    }
    out = std::move(doc);
    return true;
}

size_t JsonTooDeepAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > maxDepth) return i;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

std::string DumpJson(const Json& doc, int indent) { return doc.dump(indent); }

} // namespace engine
