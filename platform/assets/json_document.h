#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace engine {

using Json = nlohmann::ordered_json;

/// A JSON file as its author wrote it: a value tree that keeps, for every value, its text (the
/// number's spelling, the string's escapes) and the white space and key order around it, so
/// that Text() of a document read and never edited gives back the very bytes it was read from.
///
/// An edit names its value by a JSON pointer ("/objects/3/position", "" for the whole file,
/// "~1" and "~0" for '/' and '~' in a key) and changes only that value's text:
/// - Set replaces a value, or adds a missing key to an object (at its end) or an element at the
///   end of an array (index == size, or "-"). Values equal to what the file holds keep their
///   spelling (0.0 stays 0.0), and within arrays and objects only the members that differ are
///   rewritten, so setting a position rewrites the one coordinate that moved.
/// - Insert puts a new element before an array's index (or at "-", the end) or adds a new key.
/// - Remove takes out an element or a key with its separator.
/// New text is laid out as its neighbours are: one line or one member a line at their
/// indentation, a new key spaced like the keys beside it, arrays of numbers on one line, and
/// numbers in the shortest form that reads back to the same float (0.5, not 0.500000).
///
/// Every call that can fail returns false with one line naming the document, the pointer and
/// what is wrong, and changes nothing then.
class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument& other);
    JsonDocument& operator=(const JsonDocument& other);
    JsonDocument(JsonDocument&& other) noexcept;
    JsonDocument& operator=(JsonDocument&& other) noexcept;

    /// Reads `text`, named `name` in errors (a file's path). Bad JSON gets the asset loader's
    /// own line for it; so does a key given twice in one object, which no pointer could tell
    /// apart.
    [[nodiscard]] bool Parse(std::string_view text, const std::string& name, std::string& error);
    /// Reads a file and names the document after its path.
    [[nodiscard]] bool ReadFile(const std::string& path, std::string& error);
    /// Writes Text() over the file at `path` in one step (a reader sees the old file or the
    /// new one, never a part); the folder must exist and be writable. False with "<path>:
    /// cannot be saved: <reason>" and the old file as it was.
    [[nodiscard]] bool Save(const std::string& path, std::string& error) const;

    /// The document's text, written from the tree.
    std::string Text() const;
    /// The whole value.
    Json Value() const;
    /// The name it was read under.
    const std::string& Name() const { return name_; }

    bool Has(std::string_view pointer) const;
    [[nodiscard]] bool Get(std::string_view pointer, Json& out, std::string& error) const;
    [[nodiscard]] bool Set(std::string_view pointer, const Json& value, std::string& error);
    [[nodiscard]] bool Insert(std::string_view pointer, const Json& value, std::string& error);
    [[nodiscard]] bool Remove(std::string_view pointer, std::string& error);

    /// A value on one line as this project's files write one: ", " and ": " between members,
    /// numbers as NumberText writes them.
    static std::string OneLine(const Json& value);
    /// `key` as one token of a JSON pointer, '~' and '/' escaped: pointer + "/" + Token(key).
    static std::string Token(std::string_view key);
    /// The shortest text that reads back to `value`: a whole number without a fraction, else
    /// the fewest digits that give back the same float when `value` is one (the value of a float
    /// field), else the same double.
    static std::string NumberText(double value);

    struct Node;

private:
    std::unique_ptr<Node> root_;
    std::string leading_;  ///< before the value (white space, a byte order mark)
    std::string trailing_; ///< after it
    std::string name_;
};

} // namespace engine
