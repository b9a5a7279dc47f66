#pragma once

// A reflected field as data: its kind, where it sits in its object, the range and names it may
// take. The loaders, the cloner, the schema writer and the editor's inspector all read these
// descriptions. Nothing here knows JSON: field_json.h reads and writes values through them.

#include "platform/object/enum_traits.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace engine {

class Object;
class TypeInfo;
class CloneContext;
struct FieldInfo;

/// What a field holds. Integers and floats of every width share a kind (FieldType::size tells
/// them apart), as do the float vectors (FieldType::count).
enum class FieldKind : uint8_t {
    Bool,
    Integer,   ///< Any integer type but bool; `size` bytes, `isSigned`.
    Float,     ///< float or double (`size` 4 or 8).
    String,    ///< std::string.
    Vector,    ///< glm::vec2, vec3 or vec4 of floats (`count`).
    Quat,      ///< glm::quat; Euler angles in degrees in files.
    Color,     ///< engine::Color.
    LayerMask, ///< engine::LayerMask.
    Enum,      ///< An enum: `size` bytes, `isSigned`, its names in EnumNames() (SNAPFIT_ENUM) or none.
    Ref,       ///< Ref<T>: a handle to an object of RefTarget().
    List,      ///< std::vector<F>: `element`.
    Map,       ///< std::map<K, V> keyed by an enum: `key`, `element` (V).
    Struct,    ///< A plain struct with a static Describe(StructBuilder<T>&): Fields().
    Event,     ///< BoundEvent<A...>: its bindings, a list of `element` (MethodBinding).
};

/// The values a numeric field can sensibly take, both ends included, checked as it is read
/// (after the checks of the field's C++ type). A count, a rate or a duration says so here,
/// so that no file can ask play for an endless amount of work.
struct FieldRange {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();

    static constexpr FieldRange AtLeast(double low) { return {low, std::numeric_limits<double>::infinity()}; }
    static constexpr FieldRange Between(double low, double high) { return {low, high}; }
    /// Durations, rates, sizes and counts: zero or more.
    static constexpr FieldRange NonNegative() { return AtLeast(0); }
    bool Contains(double v) const { return v >= min && v <= max; }
    /// "a number from 0 to 1", "a number of 0 or more".
    std::string Describe() const;
};

/// The description of one C++ value type: constant data, one per type (FieldTypeOf<F>() in
/// reflect.h), shared by every field of that type. Kinds nest: a list of structs of lists is a
/// List whose element is a Struct whose fields have List types. What needs the C++ type (a
/// vector's size, a map's entries, a reference's target) goes through the small functions
/// below, each set only for the kinds that use it; `value` always points at a value of this
/// type. What is made at run time (enum names, a struct's fields, a reference's target type)
/// is reached through functions too, so the description itself needs no start-up code.
struct FieldType {
    FieldKind kind = FieldKind::Bool;
    uint32_t size = 0;     ///< Bytes of the value.
    bool isSigned = false; ///< Integer and Enum.
    uint8_t count = 0;     ///< Vector: how many floats.

    const FieldType* element = nullptr; ///< List: the element; Map: the value; Event: the bindings' list.
    const FieldType* key = nullptr;     ///< Map: the key, an Enum.
    const char* refName = nullptr;      ///< Ref: the target type's name, for messages.

    /// Enum: the member names, in declared order; none for an enum without SNAPFIT_ENUM.
    std::span<const EnumMember> EnumNames() const { return {enumMembers, enumCount}; }
    bool HasEnumNames() const { return enumMembers != nullptr; }
    /// Ref: what it may point at (that type or a subtype).
    const TypeInfo* RefTarget() const { return refTargetOf ? &refTargetOf() : nullptr; }
    /// Struct: its fields in declared order; their addresses are taken within the struct.
    const std::vector<FieldInfo>* Fields() const { return fieldsOf ? &fieldsOf() : nullptr; }
    /// Event: the argument the bound methods take (nullptr: nothing), and how a message says it.
    const std::type_info* EventArg() const { return eventArgOf ? eventArgOf() : nullptr; }
    std::string EventArgName() const { return eventArgNameOf ? eventArgNameOf() : std::string(); }

    const EnumMember* enumMembers = nullptr;
    uint32_t enumCount = 0;
    const TypeInfo& (*refTargetOf)() = nullptr;
    const std::vector<FieldInfo>& (*fieldsOf)() = nullptr;
    const std::type_info* (*eventArgOf)() = nullptr;
    std::string (*eventArgNameOf)() = nullptr;

    // List and Map.
    size_t (*containerSize)(const void* value) = nullptr;
    // List.
    void (*listResize)(void* value, size_t size) = nullptr;
    void* (*listElement)(void* value, size_t index) = nullptr;
    // Map: entries in key order; `mapValue` finds or adds the entry of a key.
    void (*mapClear)(void* value) = nullptr;
    void* (*mapValue)(void* value, int64_t key) = nullptr;
    bool (*mapErase)(void* value, int64_t key) = nullptr;
    void (*mapForEach)(const void* value, void (*visit)(void* user, int64_t key, const void* entry),
                       void* user) = nullptr;
    // Ref: the live target (nullptr once it is destroyed), the target even when destroyed (for
    // identity while cloning), and setting it to an object already known to be a refTarget.
    Object* (*refGet)(const void* value) = nullptr;
    Object* (*refRaw)(const void* value) = nullptr;
    void (*refSet)(void* value, Object* target) = nullptr;
    // Event: its list of bindings.
    void* (*eventBindings)(void* value) = nullptr;
    // List and Map: a scratch value to read into, so a failed read leaves the field as it was.
    void* (*make)() = nullptr;
    void (*destroy)(void* value) = nullptr;
    void (*moveAssign)(void* target, void* source) = nullptr;

    /// Named enum member of this value, or nullptr.
    const char* EnumNameOf(int64_t value) const;
};

/// Marks on a field, set at its registration.
enum FieldFlags : uint32_t {
    FIELD_NONE = 0,
    /// A reference (or a list or dictionary of them) of a type's own the code follows without a
    /// check: a file must give it, and give every entry, or the load is refused
    /// (`TypeBuilder::Required()`; a struct's fields are checked by their holder's Check).
    FIELD_REQUIRED = 1u << 0,
};

/// One reflected field: a name, a value type, an optional range, flags, and where it sits in
/// its holder (the object, for a type's fields; the struct, for a struct's fields).
struct FieldInfo {
    std::string name;
    const FieldType* type = nullptr;
    bool hasRange = false;
    FieldRange range;
    uint32_t flags = FIELD_NONE;

    /// The field inside an object of the type (or a subtype) that registered it.
    void* Address(Object& object) const { return at(HolderOf(object), *this); }
    const void* Address(const Object& object) const {
        return at(HolderOf(const_cast<Object&>(object)), *this);
    }
    /// The field inside a holder given untyped: an Object* for a type's fields, the struct for a
    /// struct's fields (FieldType::fields).
    void* AddressIn(void* holder) const { return at(holder, *this); }
    const void* AddressIn(const void* holder) const { return at(const_cast<void*>(holder), *this); }

    bool IsRequired() const { return (flags & FIELD_REQUIRED) != 0; }

    /// The field as an F, or nullptr when the field is not of type F (reflect.h defines it).
    template <class F>
    F* Get(Object& object) const;
    template <class F>
    const F* Get(const Object& object) const;

    // Set by the registration builders (reflect.h): the member pointer, kept as bytes, and the
    // function that applies it to a holder.
    void* (*at)(void* holder, const FieldInfo& self) = nullptr;
    alignas(std::max_align_t) unsigned char member[16] = {};

private:
    static void* HolderOf(Object& object) { return static_cast<void*>(&object); }
};

// --- Values through their descriptions (no JSON) ----------------------------------------------
// `value` points at a value of `type`. Each returns false (or nothing) when the kind does not fit.

/// Integer or Enum: the value (a uint64 above INT64_MAX reads wrapped).
int64_t GetInteger(const FieldType& type, const void* value);
/// Integer or Enum: false, leaving it, when the number does not fit the C++ type.
bool SetInteger(const FieldType& type, void* value, int64_t number);
/// Float (or Integer, converted).
double GetNumber(const FieldType& type, const void* value);
/// Float: false when the number is not finite or too large for the type; Integer: false when
/// it is not a whole number in the type's range.
bool SetNumber(const FieldType& type, void* value, double number);
/// Ref: the live target or nullptr.
Object* GetRef(const FieldType& type, const void* value);
/// Ref: the object as this reference's target (itself when it is a refTarget, else for a
/// component target on a game object that object's first such component), or nullptr.
Object* ConvertRef(const FieldType& type, Object* object);
/// Ref: points it at ConvertRef(object); false (the reference emptied) when that is nothing
/// but the object was not.
bool SetRef(const FieldType& type, void* value, Object* object);
/// List: size, resize (new elements default-made) and element address.
size_t ListSize(const FieldType& type, const void* value);
void ListResize(const FieldType& type, void* value, size_t size);
void* ListElement(const FieldType& type, void* value, size_t index);
/// Map: the entry of a key, added (default-made) when missing.
void* MapValue(const FieldType& type, void* value, int64_t key);
/// Map: every entry in key order.
template <class Fn>
void ForEachEntry(const FieldType& type, const void* value, Fn&& fn) {
    type.mapForEach(
        value, [](void* user, int64_t key, const void* entry) { (*static_cast<Fn*>(user))(key, entry); },
        &fn);
}

namespace detail {
/// Integers and enums at their own width, through 64 bits (sign-extended for signed types;
/// a store keeps the low bits, as a cast in code would).
int64_t LoadWhole(const FieldType& type, const void* value);
void StoreWhole(const FieldType& type, void* value, int64_t number);
} // namespace detail

/// Copies a value of the type into another, as instantiating does: references to objects that
/// the context maps (those of the tree being cloned) point at their clones; an event's listeners
/// added in code stay with the original, only its authored bindings are copied.
void CloneValue(const FieldType& type, const void* source, void* target, const CloneContext& map);

} // namespace engine
