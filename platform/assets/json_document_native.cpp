/*
 * Holds JSON text as a tree in which values, keys and the gaps around them keep their exact
 * spelling, so that an edit changes only the text it must. The loader's parser accepts the text
 * first, then a scanner that relies on that check splits it, and Write joins the pieces again. An
 * edit resolves its pointer to a place, which carries the parent, the grandparent and the
 * indentation of their lines; from there a value is compared and rewritten, or a member is
 * inserted or removed. New text takes its layout from the value it replaces or from its
 * neighbours. Pointers and values are checked before the tree is touched.
 */
#include "platform/assets/json_document.h"

#include "platform/assets/asset_store.h"
#include "platform/base/atomic_write.h"
#include "platform/log/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace engine {

enum class NodeKind { Null, Bool, Number, String, Array, Object };

/// One member of an array or object with the text around it. `after` of the last member
/// holds the white space before the closing bracket.
struct DocMember {
    // In "[1, 2 ]" the first member has nothing before or after it and the second has one blank on
    // each side. The comma is not stored; Write puts it between members.
    std::string before;     ///< white space before the key (object) or the value (array)
    std::string key;        ///< the key, decoded (object)
    std::string keyText;    ///< the key as written, quotes and escapes
    std::string afterKey;   ///< between the key and ':'
    std::string afterColon; ///< between ':' and the value
    std::unique_ptr<JsonDocument::Node> value;
    std::string after; ///< between the value and the next ',' or the closing bracket
};

// A scalar uses text alone and a container uses members. inner is written only while there are no
// members, so adding the first one clears it.
struct JsonDocument::Node {
    NodeKind kind = NodeKind::Null;
    std::string text; ///< a scalar's spelling
    std::vector<DocMember> members;
    std::string inner; ///< an empty container's white space between its brackets
};

namespace {

using Node = JsonDocument::Node;

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

/// Text the document already holds (so valid JSON), read through the loader's own parser.
Json Parsed(std::string_view text) {
    // Stays null if the text does not parse; the error is dropped because the text comes from a
    // document that was accepted before.
    Json out;
    std::string unused;
    static_cast<void>(ParseJsonText(text, {}, out, unused));
    return out;
}

bool IsContainer(const Node& n) { return n.kind == NodeKind::Array || n.kind == NodeKind::Object; }

bool HasNewline(const std::string& s) { return s.find('\n') != std::string::npos; }

/// The indentation a line break in `s` leaves: what follows its last newline.
std::string IndentAfter(const std::string& s) { return s.substr(s.rfind('\n') + 1); }

std::unique_ptr<Node> Clone(const Node& n) {
    auto copy = std::make_unique<Node>();
    copy->kind = n.kind;
    copy->text = n.text;
    copy->inner = n.inner;
    copy->members.reserve(n.members.size());
    for (const DocMember& m : n.members) {
        // The member owns its value and cannot simply be copied. The parts stand in the order
        // DocMember declares them, so a new field there has to be added here or copies would lose
        // it.
        DocMember c{m.before, m.key, m.keyText, m.afterKey, m.afterColon, Clone(*m.value), m.after};
        copy->members.push_back(std::move(c));
    }
    return copy;
}

// The reverse of Scanner::Value: for a tree that was scanned and not edited, the pieces join to
// the same bytes.
void Write(const Node& n, std::string& out) {
    if (!IsContainer(n)) {
        out += n.text;
        return;
    }
    const bool object = n.kind == NodeKind::Object;
    out += object ? '{' : '[';
    if (n.members.empty()) out += n.inner;
    for (size_t i = 0; i < n.members.size(); ++i) {
        const DocMember& m = n.members[i];
        out += m.before;
        if (object) {
            out += m.keyText;
            out += m.afterKey;
            out += ':';
            out += m.afterColon;
        }
        Write(*m.value, out);
        out += m.after;
        if (i + 1 < n.members.size()) out += ',';
    }
    out += object ? '}' : ']';
}

std::string TextOf(const Node& n) {
    std::string out;
    Write(n, out);
    return out;
}

/// Splits text the JSON parser has already accepted into the tree: it checks nothing itself.
class Scanner {
public:
    explicit Scanner(std::string_view text, size_t at = 0) : s_(text), i_(at) {}

    size_t At() const { return i_; }

    std::string Space() {
        const size_t from = i_;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
        return std::string(s_.substr(from, i_ - from));
    }

    // Expects to stand on the value's first character and leaves the position just past its last
    // one. White space around the value is the caller's to read.
    std::unique_ptr<Node> Value() {
        auto n = std::make_unique<Node>();
        const char c = s_[i_];
        if (c == '{' || c == '[') {
            n->kind = c == '{' ? NodeKind::Object : NodeKind::Array;
            const char close = c == '{' ? '}' : ']';
            ++i_;
            // Read before it is known whose it is: the inner space of an empty container, or the
            // gap before the first member.
            std::string space = Space();
            if (s_[i_] == close) {
                ++i_;
                n->inner = std::move(space);
                return n;
            }
            for (;;) {
                DocMember m;
                m.before = std::move(space);
                if (n->kind == NodeKind::Object) {
                    m.keyText = String();
                    // Decoded by the parser, so that a key written with escapes is equal to the
                    // same key written plainly.
                    m.key = Parsed(m.keyText).get<std::string>();
                    m.afterKey = Space();
                    ++i_; // ':'
                    m.afterColon = Space();
                }
                m.value = Value();
                m.after = Space();
                n->members.push_back(std::move(m));
                // Steps over one character in either case. After a comma the gap that follows
                // becomes the next member's before.
                if (s_[i_++] == close) break; // else ','
                space = Space();
            }
            return n;
        }
        if (c == '"') {
            n->kind = NodeKind::String;
            n->text = String();
            return n;
        }
        // Numbers and the words true, false and null are made of these characters only, so the run
        // ends at a blank, a comma or a bracket. The first character then tells the kind.
        const size_t from = i_;
        while (i_ < s_.size() &&
               std::string_view("+-0123456789.eEtruefalsn").find(s_[i_]) != std::string_view::npos)
            ++i_;
        n->text = std::string(s_.substr(from, i_ - from));
        n->kind = c == 'n' ? NodeKind::Null : (c == 't' || c == 'f') ? NodeKind::Bool : NodeKind::Number;
        return n;
    }

private:
    std::string String() {
        // Starts past the opening quote. A backslash takes the next character along, so an escaped
        // quote does not end the string. The text returned keeps both quotes and all escapes.
        const size_t from = i_++;
        while (s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
        ++i_;
        return std::string(s_.substr(from, i_ - from));
    }

    std::string_view s_;
    size_t i_;
};

/// The first key that an object of the tree holds twice, with the pointer of that object.
bool FindDuplicateKey(const Node& n, const std::string& at, std::string& where, std::string& key) {
    // Goes depth first in file order, comparing each key with those before it. Decoded keys are
    // compared, so two spellings of one key count as a repeat.
    for (size_t i = 0; i < n.members.size(); ++i) {
        const DocMember& m = n.members[i];
        const std::string token = n.kind == NodeKind::Object ? JsonDocument::Token(m.key) : std::to_string(i);
        if (n.kind == NodeKind::Object)
            for (size_t k = 0; k < i; ++k)
                if (n.members[k].key == m.key) {
                    where = at + "/" + token;
                    // The pointer set with it ends in the repeated key, not in the object that
                    // holds it.
                    key = m.key;
                    return true;
                }
        if (FindDuplicateKey(*m.value, at + "/" + token, where, key)) return true;
    }
    return false;
}

// JSON has no spelling for infinity or NaN, so a number like that would leave text that cannot be
// read back. Nested values are searched too; whole number types cannot hold either.
bool Finite(const Json& v) {
    if (v.is_number_float()) return std::isfinite(v.get<double>());
    if (v.is_structured())
        for (const Json& e : v)
            if (!Finite(e)) return false;
    return true;
}

// An empty array counts as one of scalars, since nothing in it says otherwise.
bool AllScalars(const Json& v) {
    return v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_primitive(); });
}

bool AllScalars(const Node& n) {
    return n.kind == NodeKind::Array &&
           std::all_of(n.members.begin(), n.members.end(),
                       [](const DocMember& m) { return !IsContainer(*m.value); });
}

/// A value's text, as a writer of this project writes it.
std::string Spell(const Json& v) {
    switch (v.type()) {
    case Json::value_t::boolean:
        return v.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
        // Whole numbers are spelled from their own type and not by way of a double, so large ones
        // keep all their digits.
        return std::to_string(v.get<long long>());
    case Json::value_t::number_unsigned:
        return std::to_string(v.get<unsigned long long>());
    case Json::value_t::number_float:
        return JsonDocument::NumberText(v.get<double>());
    case Json::value_t::string:
        // A string that is not UTF-8 (text from outside) keeps what it can.
        return v.dump(-1, ' ', false, Json::error_handler_t::replace);
    default:
        return "null";
    }
}

/// Whether a scalar's text already says `v`: numbers that read to the same value (or, for
/// a float's value, to the same float), strings that decode alike.
bool SaysTheSame(const Node& n, const Json& v) {
    // Containers are compared member by member in Assign, so here they count as different.
    if (IsContainer(n) || v.is_structured()) return false;
    const Json old = Parsed(n.text);
    // The library compares numbers by value across its types, so a file's 1.0 already says 1 and
    // stays as written.
    if (old == v) return true;
    if (!old.is_number() || !v.is_number()) return false;
    const double a = old.get<double>(), b = v.get<double>();
    const auto floatExact = [](double d) { return static_cast<double>(static_cast<float>(d)) == d; };
    // Text 0.1 and a float field's value 0.10000000149011612 differ as doubles but round to the
    // same float, and the second is exactly a float, so the text stays. When neither number is
    // exactly a float, a difference between the doubles counts.
    return static_cast<float>(a) == static_cast<float>(b) && (floatExact(a) || floatExact(b));
}

/// How new text is laid out: one member a line at an indentation, or all on one line.
struct Layout {
    bool multiline = false;
    std::string unit = "  "; ///< multi-line: one level of indentation
    std::string pad;         ///< one line: white space inside the brackets
    std::string sep = " ";   ///< one line: white space after each comma
    std::string afterKey;
    std::string afterColon = " ";
    bool scalarsMultiline = false; ///< arrays of numbers one a line too
};

// Reads the style off an existing container. lineIndent is the indentation of the line the
// container starts on, and is what its members' indentation is measured against.
Layout LayoutOf(const Node& c, const std::string& lineIndent) {
    Layout l;
    if (c.members.empty()) {
        l.multiline = HasNewline(c.inner);
        return l;
    }
    const DocMember& first = c.members.front();
    for (const DocMember& m : c.members) {
        if (!HasNewline(m.before)) continue;
        l.multiline = true;
        // The first member that starts a line decides. With the container's line at two blanks and
        // the member at four, the unit is two blanks. An indentation that does not extend the
        // container's leaves the default unit.
        const std::string indent = IndentAfter(m.before);
        if (indent.size() > lineIndent.size() && indent.compare(0, lineIndent.size(), lineIndent) == 0)
            l.unit = indent.substr(lineIndent.size());
        break;
    }
    if (!l.multiline) {
        l.pad = first.before;
        // The gap before the second member is what follows a comma. A lone member shows none, so
        // its padding is used, or one blank if it has none. "[1,2]" therefore gets further members
        // without blanks.
        l.sep = c.members.size() > 1 ? c.members[1].before : (first.before.empty() ? " " : first.before);
    }
    if (c.kind == NodeKind::Object) {
        l.afterKey = first.afterKey;
        l.afterColon = first.afterColon;
    }
    l.scalarsMultiline = l.multiline && AllScalars(c);
    return l;
}

/// The layout of a new value `v` at `index` among `parent`'s members (nullptr for the whole
/// document), taking the place of `old` when there is one: laid out like the value it
/// replaces, else like its nearest neighbour of the same kind, else as its parent is.
Layout ChooseLayout(const Node* parent, size_t index, const Node* old, const Json& v,
                    const std::string& lineIndent, const std::string& parentIndent) {
    Layout l;
    // A scalar has no inside to lay out.
    if (!v.is_structured()) return l;
    const NodeKind kind = v.is_array() ? NodeKind::Array : NodeKind::Object;
    const bool scalars = AllScalars(v);
    // A model must be of the same kind and have members, since an empty container shows no style.
    // When sameShape is set, arrays must also agree on whether they hold scalars only.
    const auto fits = [&](const Node* n, bool sameShape) {
        return n != nullptr && n->kind == kind && !n->members.empty() &&
               (!sameShape || kind != NodeKind::Array || AllScalars(*n) == scalars);
    };
    const Node* ref = fits(old, false) ? old : nullptr;
    if (ref == nullptr && parent != nullptr) {
        const size_t count = parent->members.size();
        // The first pass accepts only neighbours of the same shape, the second any of the same
        // kind. So a list of points is modelled on another list of points even when an array of
        // plain numbers is nearer.
        for (int pass = 0; pass < 2 && ref == nullptr; ++pass)
            for (size_t d = 0; d <= count && ref == nullptr; ++d) {
                // Looks outward, the earlier side first: for index 2 the order is 1, 2, then 0, 3.
                // Index itself is tried because for an insertion it is the member that will
                // follow.
                for (const size_t k : {index - d - 1, index + d}) {
                    // index - d - 1 wraps round below 0 and is then out of range.
                    if (k >= count || parent->members[k].value.get() == old) continue;
                    if (fits(parent->members[k].value.get(), pass == 0)) {
                        ref = parent->members[k].value.get();
                        break;
                    }
                }
            }
    }
    if (ref != nullptr) {
        l = LayoutOf(*ref, lineIndent);
    } else if (parent != nullptr) {
        // With no model the parent's style is passed down, but not its padding inside the
        // brackets.
        const Layout p = LayoutOf(*parent, parentIndent);
        l.multiline = p.multiline;
        l.unit = p.unit;
        l.sep = p.multiline ? " " : p.sep;
        l.afterKey = p.afterKey;
        l.afterColon = p.afterColon;
    }
    // Arrays of numbers stay on one line unless the array they replace or sit beside spreads
    // its numbers over lines.
    if (scalars && !(ref != nullptr && ref->kind == NodeKind::Array && l.scalarsMultiline)) {
        if (l.multiline) {
            l.pad.clear();
            l.sep = " ";
        }
        l.multiline = false;
    }
    return l;
}

// Makes the node for a value with all its gaps. lineIndent is the indentation of the line the
// value will start on; the gaps outside the value belong to the member that will hold it.
std::unique_ptr<Node> Build(const Json& v, const Layout& l, const std::string& lineIndent) {
    auto n = std::make_unique<Node>();
    switch (v.type()) {
    case Json::value_t::null:
        n->kind = NodeKind::Null;
        break;
    case Json::value_t::boolean:
        n->kind = NodeKind::Bool;
        break;
    case Json::value_t::string:
        n->kind = NodeKind::String;
        break;
    case Json::value_t::array:
        n->kind = NodeKind::Array;
        break;
    case Json::value_t::object:
        n->kind = NodeKind::Object;
        break;
    default:
        n->kind = NodeKind::Number;
        break;
    }
    if (!v.is_structured()) {
        n->text = Spell(v);
        return n;
    }
    // Even in a multi-line layout an array of scalars stays on one line, unless the model spread
    // its numbers. Each level decides this anew, so an object over several lines can hold arrays
    // on one.
    const bool multi = l.multiline && !(AllScalars(v) && !l.scalarsMultiline);
    const std::string childIndent = multi ? lineIndent + l.unit : lineIndent;
    size_t k = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++k) {
        DocMember m;
        const bool last = k + 1 == v.size();
        m.before = multi ? "\n" + childIndent : (k == 0 ? l.pad : l.sep);
        // Only the last member has text after it, which places the closing bracket. At an
        // indentation of two blanks with a unit of two, members start at four and the bracket at
        // two.
        m.after = last ? (multi ? "\n" + lineIndent : l.pad) : "";
        if (v.is_object()) {
            m.key = it.key();
            // Spelled as a JSON string, so that quotes and control characters in a key are
            // escaped.
            m.keyText = Spell(Json(it.key()));
            m.afterKey = l.afterKey;
            m.afterColon = l.afterColon;
        }
        Layout child = l;
        // Only the outermost brackets of a new one-line value take its padding.
        if (!multi) child.pad.clear();
        m.value = Build(*it, child, childIndent);
        n->members.push_back(std::move(m));
    }
    return n;
}

/// The indentation of the line member `i` of `c` starts on.
std::string MemberIndent(const Node& c, size_t i, const std::string& containerIndent) {
    const DocMember& m = c.members[i];
    // The three gaps are looked at in the order they stand in the text, so the last line break
    // before the value wins. With none, the member is on its container's line.
    std::string indent = containerIndent;
    for (const std::string* s : {&m.before, &m.afterKey, &m.afterColon})
        if (HasNewline(*s)) indent = IndentAfter(*s);
    return indent;
}

/// Where a value sits: its container (nullptr for the whole document) and that container's
/// own place, for the layout of new text.
struct Place {
    Node* parent = nullptr;
    size_t index = 0;
    std::string lineIndent;   ///< of the line the value starts on
    std::string parentIndent; ///< of the line the parent starts on
    // Needed when an empty container gets its first member: it is then laid out as a new value
    // among this node's members.
    Node* grandParent = nullptr;
    size_t parentIndex = 0;
    std::string grandIndent;
};

// The comma needs no care, because Write derives commas from the member count. A middle member
// takes its own gaps with it.
void RemoveMember(Node& c, size_t i) {
    const size_t n = c.members.size();
    if (n == 1) {
        // The container is then written as a bare pair of brackets.
        c.inner.clear();
    } else if (i + 1 == n) {
        // The closing bracket's white space stays with the new last member.
        c.members[n - 2].after = std::move(c.members[n - 1].after);
    } else if (i == 0) {
        // The gap after the opening bracket stays with the new first member: {"a": 1, "b": 2}
        // without a becomes {"b": 2}, with no blank left before b.
        c.members[1].before = std::move(c.members[0].before);
    }
    c.members.erase(c.members.begin() + static_cast<std::ptrdiff_t>(i));
}

/// Inserts `v` as member `i` of `c` (`key` for an object), spaced as the members beside it.
void InsertMember(Node& c, size_t i, const std::string* key, const Json& v, const Place& at) {
    const size_t n = c.members.size();
    if (n == 0) {
        // The container's first member: the container is laid out as it would be as a new value.
        const Json content = key ? Json::object({{*key, v}}) : Json::array({v});
        Layout l =
            ChooseLayout(at.grandParent, at.parentIndex, nullptr, content, at.parentIndent, at.grandIndent);
        // An empty container whose brackets stood on different lines gets its member on a line of
        // its own.
        if (HasNewline(c.inner)) l.multiline = true;
        c.members = std::move(Build(content, l, at.parentIndent)->members);
        c.inner.clear();
        return;
    }
    DocMember m;
    const std::string& first = c.members[0].before;
    // What goes between two members, where only one shows it.
    const std::string between = n >= 2 ? c.members[1].before : (HasNewline(first) ? first : " ");
    const std::string betweenAfter = n >= 2 ? c.members[0].after : "";
    if (i == n) {
        m.before = n >= 2 ? c.members[n - 1].before : between;
        // The gap before the closing bracket moves to the new last member. When 2 is added to an
        // array with 1 on its own line, 2 starts a line like it and the bracket stays on the line
        // below.
        m.after = std::move(c.members[n - 1].after);
        c.members[n - 1].after = betweenAfter;
    } else if (i == 0) {
        // first refers to that member's own string, so it has to be copied before the next line
        // changes it.
        m.before = first;
        c.members[0].before = between;
        m.after = betweenAfter;
    } else {
        // Takes the gap of the member it pushes back, so both sides look like the other separators
        // here.
        m.before = c.members[i].before;
        m.after = c.members[i - 1].after;
    }
    if (key != nullptr) {
        m.key = *key;
        m.keyText = Spell(Json(*key));
        m.afterKey = c.members[0].afterKey;
        m.afterColon = c.members[0].afterColon;
    }
    const std::string lineIndent = HasNewline(m.before) ? IndentAfter(m.before) : at.parentIndent;
    // Chosen before the insertion, while i - 1 and i are still the two members that will surround
    // the new one.
    const Layout l = ChooseLayout(&c, i, nullptr, v, lineIndent, at.parentIndent);
    m.value = Build(v, l, lineIndent);
    c.members.insert(c.members.begin() + static_cast<std::ptrdiff_t>(i), std::move(m));
}

/// Makes `n` say `v`, rewriting only what differs: members of arrays and objects one by
/// one, a scalar only when it reads otherwise.
void Assign(Node& n, const Json& v, const Place& at) {
    // When either side is empty there is nothing to match up, and the value is replaced whole at
    // the end.
    if (n.kind == NodeKind::Array && v.is_array() && !n.members.empty() && !v.empty()) {
        // One level down, this node is the parent and its own parent becomes the grandparent.
        Place inner{&n, 0, {}, at.lineIndent, at.parent, at.index, at.parentIndent};
        // Elements are matched by position. Setting [1.0, 2, 3] to [1, 5] keeps 1.0 as written,
        // rewrites 2 as 5 and takes the 3 off the end.
        const size_t common = std::min(n.members.size(), v.size());
        for (size_t i = 0; i < common; ++i) {
            inner.index = i;
            inner.lineIndent = MemberIndent(n, i, at.lineIndent);
            Assign(*n.members[i].value, v[i], inner);
        }
        while (n.members.size() > v.size()) RemoveMember(n, n.members.size() - 1);
        for (size_t i = common; i < v.size(); ++i) InsertMember(n, i, nullptr, v[i], inner);
        return;
    }
    if (n.kind == NodeKind::Object && v.is_object() && !n.members.empty() && !v.empty()) {
        Place inner{&n, 0, {}, at.lineIndent, at.parent, at.index, at.parentIndent};
        // Goes backwards, so that a removal does not shift the indexes still to come. If no key is
        // shared the object ends up empty, and the first insertion below lays it out anew.
        for (size_t i = n.members.size(); i-- > 0;)
            if (!v.contains(n.members[i].key)) RemoveMember(n, i);
        for (size_t i = 0; i < n.members.size(); ++i) {
            inner.index = i;
            inner.lineIndent = MemberIndent(n, i, at.lineIndent);
            // Each key left is in v, as the others were just removed, so the lookup finds it.
            // Members keep the file's order whatever order v has.
            Assign(*n.members[i].value, v[n.members[i].key], inner);
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
            // New keys go to the end, in the order v holds them.
            const bool there = std::any_of(n.members.begin(), n.members.end(),
                                           [&](const DocMember& m) { return m.key == it.key(); });
            if (!there) InsertMember(n, n.members.size(), &it.key(), it.value(), inner);
        }
        return;
    }
    if (SaysTheSame(n, v)) return;
    // Has to come before the node is replaced, since the old value serves as a model.
    const Layout l = ChooseLayout(at.parent, at.index, &n, v, at.lineIndent, at.parentIndent);
    // Only the node's content changes. The gaps around it are stored in the parent's member and
    // stay as they were.
    n = std::move(*Build(v, l, at.lineIndent));
}

bool SplitPointer(std::string_view p, std::vector<std::string>& tokens, std::string& why) {
    // No tokens name the whole document. A lone "/" is something else: one empty token, the key
    // "".
    if (p.empty()) return true;
    if (p.front() != '/') {
        why = "a JSON pointer starts with \"/\"";
        return false;
    }
    std::string token;
    for (size_t i = 1; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '/') {
            // A moved string is left in an unspecified state, so it is cleared before it is filled
            // again.
            tokens.push_back(std::move(token));
            token.clear();
        } else if (c == '~') {
            const char next = i + 1 < p.size() ? p[i + 1] : '\0';
            if (next != '0' && next != '1') {
                why = "\"~\" in a JSON pointer must be followed by 0 or 1";
                return false;
            }
            // Decoded in a single pass, so "~01" becomes "~1" and is not decoded again into "/".
            token += next == '0' ? '~' : '/';
            ++i;
        } else {
            token += c;
        }
    }
    tokens.push_back(std::move(token));
    return true;
}

bool ArrayIndex(const std::string& t, size_t& out) {
    // At most 15 digits fit in an unsigned long long, so stoull cannot throw. "0" is an index but
    // "01" is not, and a sign, which stoull would accept, is refused.
    if (t.empty() || t.size() > 15 || (t.size() > 1 && t[0] == '0') ||
        t.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = static_cast<size_t>(std::stoull(t));
    return true;
}

const char* KindName(NodeKind k) {
    switch (k) {
    case NodeKind::Null:
        return "null";
    case NodeKind::Bool:
        return "a boolean";
    case NodeKind::Number:
        return "a number";
    case NodeKind::String:
        return "a string";
    case NodeKind::Array:
        return "an array";
    case NodeKind::Object:
        return "an object";
    }
    return "a value";
}

enum class Want {
    Existing, ///< the value must be there
    Set,      ///< there, or a new key, or the end of an array
    Insert,   ///< a new key, or a place in an array (before an element, or its end)
};

struct Found {
    Node* node = nullptr; ///< the value; nullptr for a new one
    Place place;
    std::string key; ///< the last token
    std::string at;  ///< where an error is, for its line
    std::string why;
};

// Walks the pointer from the root and fills f without changing the tree. On success node is the
// value found, or null with place.index telling where a new one goes; on failure only at and why
// are set.
bool Locate(Node& root, const std::string& rootIndent, std::string_view pointer, Want want, Found& f) {
    std::vector<std::string> tokens;
    if (!SplitPointer(pointer, tokens, f.why)) {
        f.at = std::string(pointer);
        return false;
    }
    Node* cur = &root;
    Place place;
    place.lineIndent = rootIndent;
    std::string at;
    for (size_t t = 0; t < tokens.size(); ++t) {
        const std::string& token = tokens[t];
        const bool last = t + 1 == tokens.size();
        const std::string next = at + "/" + JsonDocument::Token(token);
        // The place reached so far becomes the parent's, which keeps two levels at hand for the
        // layout.
        Place inner{cur, 0, {}, place.lineIndent, place.parent, place.index, place.parentIndent};
        size_t index = 0;
        bool exists = false;
        if (cur->kind == NodeKind::Object) {
            for (size_t i = 0; i < cur->members.size() && !exists; ++i)
                if (cur->members[i].key == token) {
                    index = i;
                    exists = true;
                }
            if (!exists) {
                // Only the last token may name something new: "/a/b/c" fails at b when a has no
                // such key, and no containers are made on the way.
                if (!last || want == Want::Existing) {
                    f.at = next;
                    f.why = "no key \"" + token + "\"";
                    return false;
                }
                // One past the last member, so a new key is appended.
                index = cur->members.size();
            } else if (last && want == Want::Insert) {
                f.at = next;
                f.why = "the key \"" + token + "\" is there already (Set replaces its value)";
                return false;
            }
        } else if (cur->kind == NodeKind::Array) {
            const size_t size = cur->members.size();
            if (token == "-") {
                if (!last || want == Want::Existing) {
                    f.at = next;
                    f.why = "\"-\" names the end of the array, where no element is yet";
                    return false;
                }
                index = size;
            } else if (!ArrayIndex(token, index)) {
                f.at = next;
                f.why = "expected an array index, got \"" + token + "\"";
                return false;
            } else if (index > size || (index == size && (!last || want == Want::Existing))) {
                // An index equal to the size is the place just past the end. Set and Insert may
                // use it as the last token, but nothing can be read there or walked into.
                f.at = next;
                f.why = "no element " + token + " (the array holds " + std::to_string(size) + ")";
                return false;
            }
            // For Insert the last index names a gap, not an element, even where an element stands.
            exists = index < size && want != Want::Insert;
            // An index on the way, such as the 0 in "/list/0/x", still has to be walked into.
            if (want == Want::Insert && !last) exists = index < size;
        } else {
            f.at = at.empty() ? "/" : at;
            f.why = std::string(KindName(cur->kind)) + " holds no \"" + token + "\"";
            return false;
        }
        inner.index = index;
        // A new member has no line yet; InsertMember works its indentation out from the gap it
        // chooses.
        if (exists) inner.lineIndent = MemberIndent(*cur, index, place.lineIndent);
        place = inner;
        at = next;
        f.key = token;
        // Reached only at the last token, since a missing value before it has already returned an
        // error.
        if (!exists) {
            f.node = nullptr;
            break;
        }
        cur = cur->members[index].value.get();
        f.node = cur;
    }
    // The whole document has no parent, so its place keeps a null one.
    if (tokens.empty()) f.node = &root;
    f.place = place;
    f.at = at;
    return true;
}

} // namespace

// Defined where Node is a complete type, which the unique_ptr needs to destroy it.
JsonDocument::JsonDocument() = default;
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&& other) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept = default;

// Copies the whole tree, so the two documents share no nodes and can be edited apart. An empty
// document stays empty.
JsonDocument::JsonDocument(const JsonDocument& other)
    : root_(other.root_ ? Clone(*other.root_) : nullptr), leading_(other.leading_),
      trailing_(other.trailing_), name_(other.name_) {}

JsonDocument& JsonDocument::operator=(const JsonDocument& other) {
    // The copy is made in full before it is moved in, so this document is unchanged if copying
    // throws.
    if (this != &other) *this = JsonDocument(other);
    return *this;
}

// The counterpart of SplitPointer's decoding: the key "a/b~" becomes "a~1b~0".
std::string JsonDocument::Token(std::string_view key) {
    std::string out;
    for (char ch : key) {
        if (ch == '~')
            out += "~0";
        else if (ch == '/')
            out += "~1";
        else
            out += ch;
    }
    return out;
}

// The default layout is one line without padding, as in {"a": 1, "b": [1, 2]}.
std::string JsonDocument::OneLine(const Json& value) { return TextOf(*Build(value, Layout{}, {})); }

std::string JsonDocument::NumberText(double value) {
    if (value == 0) return "0"; // -0 too: it reads as the same float
    // Below 1e15 a double holds a whole number exactly. Printed this way 100000 stays as it is,
    // where the shortest general form would be 1e+05.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return buf;
    }
    char buf[40];
    // Decides what has to survive the trip. 0.1 stored as a float stops at one digit, because
    // "0.1" reads back to that float; a value that is not a float must give back the same double.
    const bool isFloat = static_cast<double>(static_cast<float>(value)) == value;
    // 17 significant digits are enough for every finite double, so the loop ends with text that
    // reads back.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
        const double back = std::strtod(buf, nullptr);
        if (isFloat ? static_cast<float>(back) == static_cast<float>(value) : back == value) break;
    }
    return buf;
}

bool JsonDocument::Parse(std::string_view text, const std::string& name, std::string& error) {
    Json check;
    // Must come first: the scanner indexes the text without checking it.
    if (!ParseJsonText(text, name, check, error)) return false;
    size_t start = 0;
    std::string leading;
    // The mark is not part of the value, so it goes into the leading text, where Text() gives it
    // back.
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        leading = BYTE_ORDER_MARK;
        start = BYTE_ORDER_MARK.size();
    }
    Scanner scan(text, start);
    leading += scan.Space();
    auto root = scan.Value();
    std::string trailing = scan.Space();
    std::string where, key;
    if (FindDuplicateKey(*root, "", where, key)) {
        error = PrintableText(name + ": at " + where + ": the key \"" + key +
                              "\" is given twice in one object (only one can be kept)");
        return false;
    }
    // Nothing is assigned until all checks have passed, so a failed Parse leaves the earlier
    // document as it was.
    root_ = std::move(root);
    leading_ = std::move(leading);
    trailing_ = std::move(trailing);
    name_ = name;
    return true;
}

bool JsonDocument::ReadFile(const std::string& path, std::string& error) {
    // Binary, so that line ends are not translated and the text keeps the file's own bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = PrintableText(path + ": cannot be read");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

bool JsonDocument::Save(const std::string& path, std::string& error) const {
    std::string reason;
    if (!files::WriteAtomically(path, Text(), reason)) {
        error = PrintableText(path + ": cannot be saved: " + reason);
        return false;
    }
    return true;
}

std::string JsonDocument::Text() const {
    std::string out = leading_;
    if (root_) Write(*root_, out);
    out += trailing_;
    return out;
}

// Goes through text and the parser, so the cost grows with the whole document. Without a root the
// result is null.
Json JsonDocument::Value() const { return root_ ? Parsed(TextOf(*root_)) : Json(); }

bool JsonDocument::Has(std::string_view pointer) const {
    if (!root_) return false;
    Found f;
    // A malformed pointer gives false too. The indentation is left empty because it matters only
    // for new text.
    return Locate(*root_, {}, pointer, Want::Existing, f);
}

bool JsonDocument::Get(std::string_view pointer, Json& out, std::string& error) const {
    Found f;
    if (!root_ || !Locate(*root_, {}, pointer, Want::Existing, f)) {
        error = PrintableText(name_ + ": at " + (f.at.empty() ? "/" : f.at) + ": " +
                              (root_ ? f.why : "the document is empty"));
        return false;
    }
    // Only the value's own subtree is written out and parsed. The result is a copy, so changing it
    // does not edit the document.
    out = Parsed(TextOf(*f.node));
    return true;
}

bool JsonDocument::Set(std::string_view pointer, const Json& value, std::string& error) {
    // If white space with a line break precedes the root, its indentation is the one new lines are
    // measured from.
    const std::string rootIndent = HasNewline(leading_) ? IndentAfter(leading_) : std::string();
    Found f;
    // Tested before anything else, so a refused value leaves the tree alone.
    if (!Finite(value)) {
        error = PrintableText(name_ + ": at " + (pointer.empty() ? "/" : std::string(pointer)) +
                              ": expected finite numbers, got " + value.dump());
        return false;
    }
    if (!root_) {
        // With no root, only the empty pointer can be set, and the value becomes the whole
        // document.
        if (!pointer.empty()) {
            error = PrintableText(name_ + ": at " + std::string(pointer) + ": the document is empty");
            return false;
        }
        root_ = Build(value, Layout{}, rootIndent);
        return true;
    }
    if (!Locate(*root_, rootIndent, pointer, Want::Set, f)) {
        error = PrintableText(name_ + ": at " + f.at + ": " + f.why);
        return false;
    }
    // A value that exists is changed in place. Otherwise the place names the gap, and a key is
    // passed along only when the parent is an object.
    if (f.node != nullptr)
        Assign(*f.node, value, f.place);
    else
        InsertMember(*f.place.parent, f.place.index,
                     f.place.parent->kind == NodeKind::Object ? &f.key : nullptr, value, f.place);
    return true;
}

bool JsonDocument::Insert(std::string_view pointer, const Json& value, std::string& error) {
    const std::string rootIndent = HasNewline(leading_) ? IndentAfter(leading_) : std::string();
    Found f;
    if (!Finite(value)) {
        error = PrintableText(name_ + ": at " + std::string(pointer) + ": expected finite numbers, got " +
                              value.dump());
        return false;
    }
    // The root has no siblings, so there is no place beside it to insert into.
    if (!root_ || pointer.empty()) {
        error = PrintableText(
            name_ + ": at /: " +
            (root_ ? "the whole document is one value (Set replaces it)" : "the document is empty"));
        return false;
    }
    if (!Locate(*root_, rootIndent, pointer, Want::Insert, f)) {
        error = PrintableText(name_ + ": at " + f.at + ": " + f.why);
        return false;
    }
    InsertMember(*f.place.parent, f.place.index, f.place.parent->kind == NodeKind::Object ? &f.key : nullptr,
                 value, f.place);
    return true;
}

bool JsonDocument::Remove(std::string_view pointer, std::string& error) {
    Found f;
    if (!root_ || pointer.empty()) {
        error = PrintableText(
            name_ + ": at /: " + (root_ ? "the whole document cannot be removed" : "the document is empty"));
        return false;
    }
    if (!Locate(*root_, {}, pointer, Want::Existing, f)) {
        error = PrintableText(name_ + ": at " + f.at + ": " + f.why);
        return false;
    }
    // The pointer has at least one token here, as the empty one was refused above, so there is a
    // parent.
    RemoveMember(*f.place.parent, f.place.index);
    return true;
}

} // namespace engine
