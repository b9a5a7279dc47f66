/*
 * Converts reflected values to and from JSON and builds the matching JSON Schema, with a switch on
 * the field kind at the heart of each of the three jobs. Reading recurses: ReadValue handles one
 * value, calls itself for the elements of lists and maps, and goes through ReadStruct and ReadIn
 * for the members of a struct. Writing and schema building recurse the same way and have no
 * failure result, while reading returns false and leaves its message in the LoadContext passed all
 * the way down. Containers are built in a temporary and moved into place once every element has
 * been read. CheckRequiredFields is a separate pass over the object's current state, so it belongs
 * after the fields have been read.
 */
#include "platform/object/field_json.h"

#include "platform/log/log.h"
#include "platform/object/method_binding.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace engine {

std::string DescribeJson(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return v.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
        std::string s = v.get<std::string>();
        // Up to 40 bytes are shown whole; a string of 41 becomes its first 37 plus three dots,
        // which is 40 again, so a long value cannot swamp the error line.
        if (s.size() > 40) s = s.substr(0, 37) + "...";
        return "the string \"" + s + "\"";
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "the number " + DumpJson(v);
    case Json::value_t::array:
        return "an array of " + std::to_string(v.size());
    case Json::value_t::object:
        return "an object";
    // The JSON library also has binary and discarded values, which end here.
    default:
        return "a value of another kind";
    }
}

namespace {

using detail::LoadWhole;
using detail::StoreWhole;

/// A container value to read into, freed however the read ends.
class Scratch {
public:
    // Keeps a reference to the type, which must outlive the scratch value: the destructor needs it
    // to destroy what make() returned.
    explicit Scratch(const FieldType& type) : type_(type), value_(type.make()) {}
    ~Scratch() { type_.destroy(value_); }
    // A copy would share value_ and destroy it a second time.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    void* Get() const { return value_; }
    // Const because only the pointed-to value changes. The moved-from container still belongs to
    // this object and is destroyed with it.
    void MoveTo(void* target) const { type_.moveAssign(target, value_); }

private:
    const FieldType& type_;
    void* value_;
};

// `limit` is the largest magnitude allowed, and `typeName` appears only in the error. `out` is
// written on success alone.
bool ReadFloat(const Json& j, double limit, const char* typeName, double& out, LoadContext& ctx) {
    if (!j.is_number()) return ctx.Expected("a number", j);
    const double v = j.get<double>();
    // Tested while still a double: converting a double beyond float's range to float is undefined,
    // so callers may narrow only after this has passed.
    if (!std::isfinite(v) || std::fabs(v) > limit)
        return ctx.Expected("a number within the range of a " + std::string(typeName), j);
    out = v;
    return true;
}

// Needs exactly `n` numbers, and `n` may be at most 4, the size of the buffer below. A shorter or
// longer array is refused, not padded or cut.
bool ReadFloats(const Json& j, float* out, int n, LoadContext& ctx) {
    const std::string what = "an array of " + std::to_string(n) + " numbers";
    if (!j.is_array() || static_cast<int>(j.size()) != n) return ctx.Expected(what, j);
    // Every element is checked before any is written: a bad one leaves the field as it was.
    float values[4];
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        // Opened for each element, so an error raised by ReadFloat is reported under that
        // element's index.
        LoadContext::Scope scope(ctx, i);
        double v = 0;
        if (!ReadFloat(j[i], static_cast<double>(std::numeric_limits<float>::max()), "float", v, ctx))
            return false;
        values[i] = static_cast<float>(v);
    }
    std::copy(values, values + n, out);
    return true;
}

// Each float widens to JSON's double without loss, so ReadFloats narrows it back to the same
// float.
Json Floats(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
}

// Equal minimum and maximum lengths state the exact count that ReadFloats insists on.
Json NumberArraySchema(int n) {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", n}, {"maxItems", n}};
}

// Judges the number as already converted to the field's type; `j` serves only to show in the error
// what the document said.
bool CheckRange(double value, const FieldRange& range, const Json& j, LoadContext& ctx) {
    if (range.Contains(value)) return true;
    return ctx.Expected(range.Describe(), j);
}

/// "one of "A" "B"", the expectation an enum's error line gives.
std::string Expectation(const FieldType& type) {
    std::string s = "one of";
    for (const EnumMember& e : type.EnumNames()) s += std::string(" \"") + e.name + "\"";
    return s;
}

// Accepts whole-number JSON only, so 3.0 is refused even for an integer field. The bounds come
// from the field's size in bytes, and nothing is stored until they have been checked.
bool ReadInteger(const FieldType& type, void* value, const Json& j, LoadContext& ctx) {
    if (!j.is_number_integer()) return ctx.Expected("an integer", j);
    if (!type.isSigned) {
        // A one-byte field gives (1 << 8) - 1 = 255. Eight bytes need their own case, since
        // shifting a 64-bit value by 64 is undefined.
        const uint64_t max =
            type.size >= 8 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << (8 * type.size)) - 1;
        if (j.is_number_unsigned() ? j.get<uint64_t>() > max : j.get<int64_t>() < 0)
            return ctx.Expected("an integer from 0 to " + std::to_string(max), j);
        // StoreWhole takes a signed 64-bit number, so a large unsigned value travels as the same
        // bits under a negative sign; WriteValue casts it back when writing.
        StoreWhole(type, value, static_cast<int64_t>(j.get<uint64_t>()));
        return true;
    }
    // Cast directly, a huge unsigned number could turn negative and look in range. Capped at
    // INT64_MAX it stays above the top of any field narrower than eight bytes and is refused
    // below.
    const int64_t v = j.is_number_unsigned()
                          ? static_cast<int64_t>(std::min<uint64_t>(j.get<uint64_t>(), INT64_MAX))
                          : j.get<int64_t>();
    // One byte gives (1 << 7) - 1 = 127, hence the range -128 to 127. The lower bound is written
    // as -high - 1 because negating the minimum itself would overflow at eight bytes.
    const int64_t high = type.size >= 8 ? INT64_MAX : (int64_t{1} << (8 * type.size - 1)) - 1;
    if (v < -high - 1 || v > high) return ctx.Expected("an integer in range", j);
    StoreWhole(type, value, v);
    return true;
}

bool ReadEnum(const FieldType& type, void* value, const Json& j, LoadContext& ctx) {
    // With no names there is no list of members to match against, so the number is taken as it is.
    if (!type.HasEnumNames()) {
        if (!j.is_number_integer()) return ctx.Expected("an integer", j);
        StoreWhole(type, value, j.get<int64_t>());
        return true;
    }
    // Names must match exactly, including case. The first member with that name supplies the
    // value.
    if (j.is_string()) {
        for (const EnumMember& e : type.EnumNames())
            if (j.get<std::string>() == e.name) {
                StoreWhole(type, value, e.value);
                return true;
            }
        return ctx.Expected(Expectation(type), j);
    }
    // A number is accepted only when it equals the value of a named member; any other falls
    // through to the error that lists the names.
    if (j.is_number_integer()) {
        for (const EnumMember& e : type.EnumNames())
            if (e.value == j.get<int64_t>()) {
                StoreWhole(type, value, e.value);
                return true;
            }
    }
    return ctx.Expected(Expectation(type), j);
}

// Takes two hex string forms and two array forms, all ending as four floats from 0 to 1. `out` is
// assigned last in both branches, so a failed read does not touch it.
bool ReadColor(const Json& j, Color& out, LoadContext& ctx) {
    const char* what = "a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]";
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return ctx.Expected(what, j);
        // Alpha starts at 255, so a string with six digits gives an opaque colour.
        unsigned v[4] = {0, 0, 0, 255};
        // `i` steps over digit pairs, and the inner loop's offset of 1 or 2 skips the '#'. For
        // "#ff8000" the pairs start at i = 0, 2 and 4 and give 255, 128 and 0; with the default
        // alpha the result is about (1, 0.502, 0, 1).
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
        if (!ReadFloats(j, f, 3, ctx)) return false;
        // Three channels mean opaque, as with the six-digit string.
        f[3] = 1;
    } else if (!j.is_array() || j.size() != 4 || !ReadFloats(j, f, 4, ctx)) {
        return ctx.Expected(what, j);
    }
    // A channel is a fraction: 255 is a byte written where the array form was meant.
    for (size_t i = 0; i < j.size(); ++i)
        if (!(f[i] >= 0.0f && f[i] <= 1.0f)) {
            LoadContext::Scope scope(ctx, i);
            return ctx.Expected("a colour channel from 0 to 1", j[i]);
        }
    // By now f[3] is set in both array forms: read from the document, or the 1 filled in above.
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

// Takes either the mask itself or the layers to switch on. The list [0, 3] sets bits 0 and 3, so
// it gives 1 | 8 = 9, the same as the integer 9.
bool ReadLayerMask(const Json& j, LayerMask& out, LoadContext& ctx) {
    if (j.is_number_unsigned() || (j.is_number_integer() && j.get<int64_t>() >= 0)) {
        if (j.get<uint64_t>() > 0xFFFFFFFFull) return ctx.Expected("a 32-bit layer mask", j);
        out.value = static_cast<uint32_t>(j.get<uint64_t>());
        return true;
    }
    if (j.is_array()) {
        // Bits are gathered in a local so that a bad entry leaves `out` alone. A repeated layer
        // changes nothing, and an empty list gives a mask of 0.
        uint32_t v = 0;
        for (size_t i = 0; i < j.size(); ++i) {
            // The bound of 31 also guards the shift below: shifting a 32-bit value by 32 or more
            // is undefined.
            if (!j[i].is_number_integer() || j[i].get<int64_t>() < 0 || j[i].get<int64_t>() > 31) {
                LoadContext::Scope scope(ctx, i);
                return ctx.Expected("a layer from 0 to 31", j[i]);
            }
            v |= 1u << j[i].get<int>();
        }
        out.value = v;
        return true;
    }
    return ctx.Expected("a layer mask (an integer, or a list of layers 0 to 31)", j);
}

// Turns null, a local id or an asset path into an object pointer. The target is found and
// converted to the field's type before refSet runs, so a failed lookup keeps the old reference.
bool ReadRef(const FieldType& type, void* value, const Json& j, LoadContext& ctx) {
    const std::string typeName = type.refName;
    if (j.is_null()) {
        type.refSet(value, nullptr);
        return true;
    }
    // The key must stand alone: an object holding both "ref" and "asset", or anything extra,
    // matches neither form and gets the error at the end.
    if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string()) {
        const std::string id = j["ref"].get<std::string>();
        // A context without a local resolver is treated like an unknown id, while one without an
        // asset loader gets a message of its own further down.
        Object* o = ctx.resolveLocal ? ctx.resolveLocal(id) : nullptr;
        if (o == nullptr) return ctx.Fail("no object with id \"" + id + "\" in this file");
        Object* target = ConvertRef(type, o);
        if (target == nullptr) return ctx.Fail("object \"" + id + "\" has no " + typeName);
        type.refSet(value, target);
        return true;
    }
    if (j.is_object() && j.size() == 1 && j.contains("asset") && j["asset"].is_string()) {
        if (!ctx.loadAsset) return ctx.Fail("asset references are not allowed here");
        const std::string path = j["asset"].get<std::string>();
        auto asset = ctx.loadAsset(path, ctx);
        // No message is added here, as loadAsset was given `ctx` to report through.
        if (!asset) return false;
        Object* target = ConvertRef(type, ResolveAssetRoot(asset));
        if (target == nullptr) return ctx.Fail("asset \"" + path + "\" is not a " + typeName);
        type.refSet(value, target);
        return true;
    }
    return ctx.Expected("null, {\"ref\": id} or {\"asset\": path} naming a " + typeName, j);
}

// Declared ahead because the two call each other: ReadStruct reads its members through ReadIn,
// whose ReadValue may come back to ReadStruct for a nested struct.
bool ReadIn(const FieldInfo& field, void* holder, const Json& j, LoadContext& ctx);

// Driven by the keys in the document, so a member that is not mentioned keeps its present value.
// Members are written straight into `value` one at a time: those read before a failure stay
// changed, unless the struct lies inside a list or map that is itself being built aside.
bool ReadStruct(const FieldType& type, void* value, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Expected("an object", j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const FieldInfo& f : *type.Fields())
            if (f.name == it.key()) {
                field = &f;
                break;
            }
        // Opened before the unknown-key test, so that error too is reported under the key.
        LoadContext::Scope scope(ctx, it.key());
        if (field == nullptr) return ctx.Fail("unknown field \"" + it.key() + "\"");
        if (!ReadIn(*field, value, it.value(), ctx)) return false;
    }
    return true;
}

// `holder` is the struct or Object that contains the field. Fields without a range are read in
// place; those with one take a detour through a buffer.
bool ReadIn(const FieldInfo& field, void* holder, const Json& j, LoadContext& ctx) {
    void* address = field.AddressIn(holder);
    if (!field.hasRange) return ReadValue(*field.type, address, j, ctx);
    // Ranges are for numbers, at most 8 bytes: read aside, so a value out of range leaves the field.
    alignas(8) unsigned char scratch[8] = {};
    // The order matters: GetNumber interprets the buffer by the field's type, so it may run only
    // after ReadValue has filled it.
    if (!ReadValue(*field.type, scratch, j, ctx) ||
        !CheckRange(GetNumber(*field.type, scratch), field.range, j, ctx))
        return false;
    // Copies just the field's own size, 4 bytes for a float, which is right because ReadValue put
    // the value at the start of the buffer.
    std::memcpy(address, scratch, field.type->size);
    return true;
}

Json WriteIn(const FieldInfo& field, const void* holder) {
    return WriteValue(*field.type, field.AddressIn(holder));
}

// The two object forms demand one key and forbid others, the same shapes that ReadRef tests with
// size() == 1.
Json RefSchema(const std::string& typeName) {
    return {{"description", "a reference to a " + typeName},
            {"oneOf", Json::array({{{"type", "null"}},
                                   {{"type", "object"},
                                    {"properties", {{"ref", {{"type", "string"}}}}},
                                    {"required", {"ref"}},
                                    {"additionalProperties", false}},
                                   {{"type", "object"},
                                    {"properties", {{"asset", {{"type", "string"}}}}},
                                    {"required", {"asset"}},
                                    {"additionalProperties", false}}})}};
}

} // namespace

// `value` must point to a live object of exactly this type, since each case casts it without a
// check. Scalars, strings and containers are assigned only once their JSON has been accepted; a
// struct is filled member by member.
bool ReadValue(const FieldType& type, void* value, const Json& j, LoadContext& ctx) {
    switch (type.kind) {
    case FieldKind::Bool:
        if (!j.is_boolean()) return ctx.Expected("a boolean", j);
        *static_cast<bool*>(value) = j.get<bool>();
        return true;
    case FieldKind::Integer:
        return ReadInteger(type, value, j, ctx);
    case FieldKind::Float: {
        // Floating-point fields take finite values only: a number too large for the field's
        // type (1e39 for a float) is an error rather than an infinity.
        const bool single = type.size == 4;
        double v = 0;
        if (!ReadFloat(j,
                       single ? static_cast<double>(std::numeric_limits<float>::max())
                              : std::numeric_limits<double>::max(),
                       single ? "float" : "double", v, ctx))
            return false;
        if (single)
            *static_cast<float*>(value) = static_cast<float>(v);
        else
            *static_cast<double*>(value) = v;
        return true;
    }
    case FieldKind::String:
        if (!j.is_string()) return ctx.Expected("a string", j);
        *static_cast<std::string*>(value) = j.get<std::string>();
        return true;
    case FieldKind::Vector:
        return ReadFloats(j, static_cast<float*>(value), type.count, ctx);
    case FieldKind::Quat: {
        // The document holds three Euler numbers while the field holds a quaternion, so the read
        // goes through a temporary vector. WriteValue makes the opposite conversion.
        glm::vec3 euler;
        if (!ReadFloats(j, &euler[0], 3, ctx)) return false;
        *static_cast<glm::quat*>(value) = Transform::QuatFromEuler(euler);
        return true;
    }
    case FieldKind::Color:
        return ReadColor(j, *static_cast<Color*>(value), ctx);
    case FieldKind::LayerMask:
        return ReadLayerMask(j, *static_cast<LayerMask*>(value), ctx);
    case FieldKind::Enum:
        return ReadEnum(type, value, j, ctx);
    case FieldKind::Ref:
        return ReadRef(type, value, j, ctx);
    case FieldKind::List: {
        if (!j.is_array()) return ctx.Expected("an array", j);
        // Elements are read into this temporary, so an error at the fifth leaves the field's old
        // list complete. On success the old contents are replaced, not appended to.
        Scratch result(type);
        type.listResize(result.Get(), j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope scope(ctx, i);
            if (!ReadValue(*type.element, type.listElement(result.Get(), i), j[i], ctx)) return false;
        }
        result.MoveTo(value);
        return true;
    }
    case FieldKind::Map: {
        if (!j.is_object()) return ctx.Expected("an object keyed by " + Expectation(*type.key), j);
        Scratch result(type);
        for (auto it = j.begin(); it != j.end(); ++it) {
            LoadContext::Scope scope(ctx, it.key());
            alignas(8) unsigned char key[8] = {};
            // JSON keys are strings, while the map's key is an enum. Wrapping the key as a JSON
            // string lets the ordinary enum reader match it by name and reject unknown ones.
            if (!ReadValue(*type.key, key, Json(it.key()), ctx)) return false;
            // LoadWhole turns the key just read into the integer by which mapValue finds the entry
            // to fill.
            if (!ReadValue(*type.element, type.mapValue(result.Get(), LoadWhole(*type.key, key)), it.value(),
                           ctx))
                return false;
        }
        result.MoveTo(value);
        return true;
    }
    case FieldKind::Struct:
        return ReadStruct(type, value, j, ctx);
    case FieldKind::Event: {
        // An event's bindings are described by an ordinary list type, so the List case does the
        // parsing and only the checks against the event's argument are added here.
        const FieldType& list = *type.element;
        Scratch bindings(list);
        if (!ReadValue(list, bindings.Get(), j, ctx)) return false;
        const std::string argName = type.EventArgName();
        // Runs once the whole list has parsed, because CheckBinding looks at complete bindings.
        // One that fails keeps all of them out of the event.
        for (size_t i = 0; i < list.containerSize(bindings.Get()); ++i) {
            LoadContext::Scope scope(ctx, i);
            const auto& binding = *static_cast<const MethodBinding*>(list.listElement(bindings.Get(), i));
            if (!detail::CheckBinding(binding, type.EventArg(), argName, ctx)) return false;
        }
        bindings.MoveTo(type.eventBindings(value));
        return true;
    }
    }
    // Reached when the kind matches no case above; a new FieldKind needs a case here, in
    // WriteValue and in ValueSchema.
    return ctx.Fail("a field of an unknown kind");
}

// Produces a form for each kind and never reports an error; as in ReadValue, `value` must really
// be of the given type.
Json WriteValue(const FieldType& type, const void* value) {
    switch (type.kind) {
    case FieldKind::Bool:
        return *static_cast<const bool*>(value);
    case FieldKind::Integer:
        // LoadWhole returns a signed number, so without the cast the largest 64-bit unsigned value
        // would be written as -1.
        if (!type.isSigned) return static_cast<uint64_t>(LoadWhole(type, value));
        return LoadWhole(type, value);
    case FieldKind::Float:
        return type.size == 4 ? static_cast<double>(*static_cast<const float*>(value))
                              : *static_cast<const double*>(value);
    case FieldKind::String:
        return *static_cast<const std::string*>(value);
    case FieldKind::Vector:
        return Floats(static_cast<const float*>(value), type.count);
    case FieldKind::Quat: {
        const glm::vec3 euler = Transform::EulerFromQuat(*static_cast<const glm::quat*>(value));
        return Floats(&euler[0], 3);
    }
    case FieldKind::Color: {
        // Four numbers are written whichever form the colour was read from, as bytes in hex could
        // not hold every float.
        const Color& c = *static_cast<const Color*>(value);
        return Json::array({c.r, c.g, c.b, c.a});
    }
    case FieldKind::LayerMask:
        return static_cast<const LayerMask*>(value)->value;
    case FieldKind::Enum: {
        const int64_t v = LoadWhole(type, value);
        // The name comes first, so a document survives a change of the numeric values. An enum
        // type without names writes its number, the form ReadEnum takes for such a type.
        if (const char* name = type.EnumNameOf(v)) return name;
        return v;
    }
    case FieldKind::Ref: {
        const std::string path = AssetPathOf(type.refGet(value));
        // Only a target with an asset path is written as a reference; the rest become null. The
        // {"ref": id} form is read by ReadRef but not produced here.
        if (path.empty()) return nullptr;
        return {{"asset", path}};
    }
    case FieldKind::List: {
        // Started as an explicit array so that an empty list is written as [] and not as null; the
        // map and struct cases do the same with an object.
        Json a = Json::array();
        // listElement wants a mutable pointer, but the elements are only read.
        void* list = const_cast<void*>(value);
        for (size_t i = 0; i < type.containerSize(value); ++i)
            a.push_back(WriteValue(*type.element, type.listElement(list, i)));
        return a;
    }
    case FieldKind::Map: {
        Json o = Json::object();
        ForEachEntry(type, value, [&](int64_t key, const void* entry) {
            // A key without a name (a value cast in code) is written as its number: JSON keys
            // are strings, and writing must not fail.
            const char* name = type.key->EnumNameOf(key);
            o[name ? std::string(name) : DumpJson(Json(key))] = WriteValue(*type.element, entry);
        });
        return o;
    }
    case FieldKind::Struct: {
        Json o = Json::object();
        for (const FieldInfo& f : *type.Fields()) o[f.name] = WriteIn(f, value);
        return o;
    }
    case FieldKind::Event:
        return WriteValue(*type.element, type.eventBindings(const_cast<void*>(value)));
    }
    return nullptr;
}

// Describes the JSON shapes of a type, recursing like ReadValue. It sees only the type, so a
// field's range is added by FieldSchema, and the size limits of integers are left to the reader.
Json ValueSchema(const FieldType& type) {
    switch (type.kind) {
    case FieldKind::Bool:
        return {{"type", "boolean"}};
    case FieldKind::Integer:
        return {{"type", "integer"}};
    case FieldKind::Float:
        return {{"type", "number"}};
    case FieldKind::String:
        return {{"type", "string"}};
    case FieldKind::Vector:
        return NumberArraySchema(type.count);
    case FieldKind::Quat:
        return NumberArraySchema(3);
    case FieldKind::Color:
        return {
            {"oneOf", Json::array({{{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}},
                                   NumberArraySchema(3),
                                   NumberArraySchema(4)})}};
    case FieldKind::LayerMask:
        return {
            {"oneOf", Json::array({{{"type", "integer"}, {"minimum", 0}},
                                   {{"type", "array"},
                                    {"items", {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}}}})}};
    case FieldKind::Enum: {
        if (!type.HasEnumNames()) return {{"type", "integer"}};
        Json names = Json::array();
        // Offers the names alone, although ReadEnum also accepts the number of a named member.
        for (const EnumMember& e : type.EnumNames()) names.push_back(e.name);
        return {{"enum", names}};
    }
    case FieldKind::Ref:
        return RefSchema(type.refName);
    case FieldKind::List:
        return {{"type", "array"}, {"items", ValueSchema(*type.element)}};
    case FieldKind::Map: {
        Json props = Json::object();
        // Each named key becomes a property with the same value schema, and closing the object to
        // others mirrors the reader's refusal of unknown keys.
        for (const EnumMember& e : type.key->EnumNames()) props[e.name] = ValueSchema(*type.element);
        return {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
    }
    case FieldKind::Struct: {
        Json props = Json::object();
        // Uses FieldSchema rather than ValueSchema so that the ranges of nested members are
        // included. No member is listed as required, because ReadStruct accepts an object that
        // leaves some out.
        for (const FieldInfo& f : *type.Fields()) props[f.name] = FieldSchema(f);
        return {{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
    }
    case FieldKind::Event:
        return ValueSchema(*type.element);
    }
    // An empty schema places no restriction on the value.
    return Json::object();
}

namespace {

std::string RequiredExpectation(const FieldType& ref) {
    const std::string name = ref.refName;
    // Picks the article from a capital first letter: "an Object", but "a Transform".
    const bool vowel = !name.empty() && std::string_view("AEIOU").find(name[0]) != std::string_view::npos;
    return std::string("a reference to ") + (vowel ? "an " : "a ") + name + " (this field must be set)";
}

} // namespace

// Looks at the object, not the document: a reference that already has a target passes even if
// `given` never mentions it. Required fields of kinds other than reference, list and map are not
// tested.
bool CheckRequiredFields(const Object& object, const Json& given, LoadContext& ctx) {
    bool ok = true;
    object.GetType().ForEachField([&](const FieldInfo& f) {
        // Returning from the callback does not end ForEachField, so after the first failure `ok`
        // turns the remaining visits into no-ops and that error stays the only one.
        if (!ok || !f.IsRequired()) return;
        const FieldType& type = *f.type;
        const void* value = f.Address(object);
        LoadContext::Scope scope(ctx, f.name);
        if (type.kind == FieldKind::Ref) {
            if (GetRef(type, value) != nullptr) return;
            // Tells a key that is present from one that is absent. The test must come first, as
            // indexing a const JSON object with a missing key is undefined.
            ok = given.is_object() && given.contains(f.name)
                     ? ctx.Expected(RequiredExpectation(type), given[f.name])
                     : ctx.Fail("expected " + RequiredExpectation(type) + ", got nothing");
            return;
        }
        if (type.kind == FieldKind::List) {
            void* list = const_cast<void*>(value);
            // An empty list passes, since only null entries count as unset.
            for (size_t i = 0; ok && i < type.containerSize(value); ++i) {
                if (GetRef(*type.element, type.listElement(list, i)) != nullptr) continue;
                LoadContext::Scope entry(ctx, i);
                ok = ctx.Expected(RequiredExpectation(*type.element), Json(nullptr));
            }
            return;
        }
        if (type.kind == FieldKind::Map) {
            ForEachEntry(type, value, [&](int64_t key, const void* entry) {
                // The same `ok` test as for the fields, since this callback cannot stop its loop
                // either.
                if (!ok || GetRef(*type.element, entry) != nullptr) return;
                const char* name = type.key->EnumNameOf(key);
                // A key value without a name is shown as its number, so the error can still point
                // to the entry.
                LoadContext::Scope at(ctx, name ? std::string(name) : std::to_string(key));
                ok = ctx.Expected(RequiredExpectation(*type.element), Json(nullptr));
            });
        }
    });
    return ok;
}

// Passes the address of the Object base itself, not of the derived class, as the holder from which
// AddressIn finds the field.
bool ReadField(const FieldInfo& field, Object& object, const Json& j, LoadContext& ctx) {
    return ReadIn(field, static_cast<void*>(&object), j, ctx);
}

Json WriteField(const FieldInfo& field, const Object& object) {
    return WriteIn(field, static_cast<const void*>(&object));
}

Json FieldSchema(const FieldInfo& field) {
    Json schema = ValueSchema(*field.type);
    if (field.hasRange) {
        // An infinite bound means that side is open, and JSON has no way to write infinity, so it
        // is left out: a range from 0 upwards gives "minimum": 0 and no "maximum".
        if (std::isfinite(field.range.min)) schema["minimum"] = field.range.min;
        if (std::isfinite(field.range.max)) schema["maximum"] = field.range.max;
    }
    return schema;
}

} // namespace engine
