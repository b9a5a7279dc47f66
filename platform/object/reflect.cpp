/*
 * Carries out the untemplated part of reflection: reporting load errors, finding types, methods
 * and fields by name, and converting rotations, colours and layer masks to and from JSON. A reader
 * that rejects a value calls Expected or Fail on the shared LoadContext, which stores the message
 * and returns false for the reader to pass up. Scope objects extend the context's path on the way
 * down, so the message points at the element at fault. Lookups walk from a type to its bases, and
 * the registry maps data-file names to TypeInfo records that it does not own.
 */
#include "platform/object/reflect.h"

#include "platform/log/log.h"
#include "platform/object/transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace engine {

// --- LoadContext ---------------------------------------------------------------------------

std::string DescribeJson(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return v.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
        std::string s = v.get<std::string>();
        // Keeps the message short: a string of 41 bytes or more becomes its first 37 and three
        // dots, 40 in all.
        if (s.size() > 40) s = s.substr(0, 37) + "...";
        return "the string \"" + s + "\"";
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "the number " + v.dump();
    case Json::value_t::array:
        return "an array of " + std::to_string(v.size());
    case Json::value_t::object:
        return "an object";
    default:
        return "a value of another kind";
    }
}

bool LoadContext::Expected(std::string_view what, const Json& got) {
    // Only the first error is kept, so an outer reader's broader complaint cannot replace the
    // exact one from inside. An empty path prints as "/", as in "level.json: at /: expected an
    // object, got null".
    if (error.empty())
        error = PrintableText(file + ": at " + (path.empty() ? "/" : path) + ": expected " +
                              std::string(what) + ", got " + DescribeJson(got));
    return false;
}

bool LoadContext::Fail(std::string_view message) {
    if (error.empty())
        error = PrintableText(file + ": at " + (path.empty() ? "/" : path) + ": " + std::string(message));
    return false;
}

// Takes the outer path's length before appending, so size_ marks where this scope's part begins.
// The key "a/b~c" is added as "/a~1b~0c", which keeps a slash inside a key apart from a separator.
LoadContext::Scope::Scope(LoadContext& ctx, std::string_view key) : ctx_(ctx), size_(ctx.path.size()) {
    ctx.path += '/';
    // JSON pointer escapes.
    for (char ch : key) {
        if (ch == '~')
            ctx.path += "~0";
        else if (ch == '/')
            ctx.path += "~1";
        else
            ctx.path += ch;
    }
}

LoadContext::Scope::Scope(LoadContext& ctx, size_t index) : ctx_(ctx), size_(ctx.path.size()) {
    ctx.path += '/';
    ctx.path += std::to_string(index);
}

// An infinite end counts as open and is left out of the text: Between(0, 1) gives "a number from 0
// to 1", AtLeast(0) gives "a number of 0 or more". The stream prints 0.5 as "0.5", where
// std::to_string would give "0.500000".
std::string FieldRange::Describe() const {
    auto number = [](double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    const bool low = std::isfinite(min), high = std::isfinite(max);
    if (low && high) return "a number from " + number(min) + " to " + number(max);
    if (low) return "a number of " + number(min) + " or more";
    if (high) return "a number of " + number(max) + " or less";
    return "a number";
}

void FieldRange::AddTo(Json& schema) const {
    // JSON has no infinity, so an open end adds no keyword.
    if (std::isfinite(min)) schema["minimum"] = min;
    if (std::isfinite(max)) schema["maximum"] = max;
}

// --- TypeInfo and the registry --------------------------------------------------------------

bool TypeInfo::IsA(const TypeInfo& other) const {
    // Compares addresses, so it holds only while a type has a single TypeInfo. The walk starts at
    // this, so a type is also itself.
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    // The most derived type is searched first, so its method hides a base's method of the same
    // name; the argument type is not looked at here.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == methodName) return &m;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName, const std::type_info* argType) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods) {
            if (m.name != methodName) continue;
            // A null argType accepts only a method that takes nothing; otherwise the types must be
            // identical, with no conversion, so an int argument does not find a method taking a
            // float.
            if (argType == nullptr ? m.argType == nullptr : m.argType != nullptr && *m.argType == *argType)
                return &m;
        }
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
    // Bases come first, so fn sees inherited fields before the type's own.
    if (base) base->ForEachField(fn);
    for (const auto& f : fields) fn(f);
}

TypeRegistry& TypeRegistry::Get() {
    // Built on first use, because registrars in other source files call Get() during static
    // initialisation, whose order across files is not fixed.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(TypeInfo& info) {
    SNAPFIT_ASSERT(!byName_.count(info.name) || byName_[info.name] == &info,
                   "two types share a data-file name");
    if (info.registered) return;
    info.registered = true;
    all_.push_back(&info);
    byName_[info.name] = &info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

namespace detail {

std::string DottedName(const char* cppName) {
    std::string s(cppName);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Turns "engine::ui::Panel" into "engine.ui.Panel"; the extra step of i skips the second
        // colon, and spaces are dropped.
        if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out += '.';
            ++i;
        } else if (s[i] != ' ') {
            out += s[i];
        }
    }
    return out;
}

bool ReadFloats(const Json& j, float* out, int n, LoadContext& ctx) {
    const std::string what = "an array of " + std::to_string(n) + " numbers";
    if (!j.is_array() || static_cast<int>(j.size()) != n) return ctx.Expected(what, j);
    // Every element is checked before any is written: a bad one leaves the field as it was.
    std::vector<float> values(static_cast<size_t>(n));
    for (size_t i = 0; i < values.size(); ++i) {
        LoadContext::Scope scope(ctx, i);
        if (!FieldTraits<float>::Read(j[i], values[i], ctx)) return false;
    }
    std::copy(values.begin(), values.end(), out);
    return true;
}

bool CheckRange(double value, const FieldRange& range, const Json& j, LoadContext& ctx) {
    if (range.Contains(value)) return true;
    return ctx.Expected(range.Describe(), j);
}

Json NumberArraySchema(int n) {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", n}, {"maxItems", n}};
}

} // namespace detail

// --- Special field kinds ---------------------------------------------------------------------

bool FieldTraits<glm::quat>::Read(const Json& j, glm::quat& out, LoadContext& ctx) {
    glm::vec3 euler;
    if (!detail::ReadFloats(j, &euler[0], 3, ctx)) return false;
    out = Transform::QuatFromEuler(euler);
    return true;
}

Json FieldTraits<glm::quat>::Write(const glm::quat& q) {
    // Many angle triples describe one rotation, so the angles written can differ from those once
    // read.
    return FieldTraits<glm::vec3>::Write(Transform::EulerFromQuat(q));
}

bool FieldTraits<Color>::Read(const Json& j, Color& out, LoadContext& ctx) {
    const char* what = "a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]";
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return ctx.Expected(what, j);
        // Alpha starts at 255, so six digits give an opaque colour. The pair for i is read from
        // s[i + 1] and s[i + 2], past the '#': "#ff8000" gives 255, 128 and 0, stored as 1, about
        // 0.502 and 0.
        unsigned v[4] = {0, 0, 0, 255};
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            unsigned byte = 0;
            for (size_t k = 1; k <= 2; ++k) {
                const char ch = s[i + k];
                unsigned d;
                if (ch >= '0' && ch <= '9')
                    d = static_cast<unsigned>(ch - '0');
                else if (ch >= 'a' && ch <= 'f')
                    d = static_cast<unsigned>(ch - 'a' + 10);
                else if (ch >= 'A' && ch <= 'F')
                    d = static_cast<unsigned>(ch - 'A' + 10);
                else
                    return ctx.Expected(what, j);
                byte = byte * 16 + d;
            }
            v[i / 2] = byte;
        }
        out = {static_cast<float>(v[0]) / 255.0f, static_cast<float>(v[1]) / 255.0f,
               static_cast<float>(v[2]) / 255.0f, static_cast<float>(v[3]) / 255.0f};
        return true;
    }
    float f[4];
    if (j.is_array() && j.size() == 3) {
        if (!detail::ReadFloats(j, f, 3, ctx)) return false;
        f[3] = 1;
    } else if (!j.is_array() || j.size() != 4 || !detail::ReadFloats(j, f, 4, ctx)) {
        // If ReadFloats has already reported a bad element, its message stays, because Expected
        // keeps the first error.
        return ctx.Expected(what, j);
    }
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

Json FieldTraits<Color>::Write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

Json FieldTraits<Color>::Schema() {
    return {{"oneOf", Json::array({{{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}},
                                   detail::NumberArraySchema(3),
                                   detail::NumberArraySchema(4)})}};
}

bool FieldTraits<LayerMask>::Read(const Json& j, LayerMask& out, LoadContext& ctx) {
    if (j.is_number_unsigned() || (j.is_number_integer() && j.get<int64_t>() >= 0)) {
        if (j.get<uint64_t>() > 0xFFFFFFFFull) return ctx.Expected("a 32-bit layer mask", j);
        out.value = static_cast<uint32_t>(j.get<uint64_t>());
        return true;
    }
    if (j.is_array()) {
        uint32_t v = 0;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number_integer() || j[i].get<int64_t>() < 0 || j[i].get<int64_t>() > 31) {
                LoadContext::Scope scope(ctx, i);
                return ctx.Expected("a layer from 0 to 31", j[i]);
            }
            // Layers 0 and 3 give 1 | 8 = 9; a repeated layer changes nothing and an empty list
            // gives 0. The unsigned 1 keeps the shift by 31 defined.
            v |= 1u << j[i].get<int>();
        }
        out.value = v;
        return true;
    }
    return ctx.Expected("a layer mask (an integer, or a list of layers 0 to 31)", j);
}

Json FieldTraits<LayerMask>::Schema() {
    return {{"oneOf", Json::array({{{"type", "integer"}, {"minimum", 0}},
                                   {{"type", "array"},
                                    {"items", {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}}}})}};
}

// --- Assets behind references ----------------------------------------------------------------

Object* ResolveAssetRoot(const std::shared_ptr<Object>& asset) {
    return asset ? asset->AssetRoot() : nullptr;
}

// An empty path makes the reference trait write null.
std::string AssetPathOf(const Object* object) { return object ? object->AssetPath() : std::string(); }

} // namespace engine
