/*
 * Reads, writes and clones values whose C++ type is known only through a FieldType, and fills the
 * field and method lists that describe a type. The accessors check the kind first, then either
 * work on the bytes by size or call the function pointers that the description holds for that
 * kind. CloneValue recurses along the same descriptions, so lists, maps, structs and events nest
 * to any depth. Registration keeps member pointers as raw bytes, beside the function that knows
 * how to apply them.
 */
#include "platform/object/field_info.h"

#include "platform/base/file_bytes.h"
#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/object/method_binding.h"
#include "platform/object/type_info.h"

#include <cmath>
#include <cstring>
#include <string>

namespace engine {

// An infinite end counts as open, so the default range, open at both ends, reads as plain "a
// number".
std::string FieldRange::Describe() const {
    const auto number = ShortNumber;
    const bool low = std::isfinite(min), high = std::isfinite(max);
    if (low && high) return "a number from " + number(min) + " to " + number(max);
    if (low) return "a number of " + number(min) + " or more";
    if (high) return "a number of " + number(max) + " or less";
    return "a number";
}

// When two members share a value, the one declared first gives the name.
const char* FieldType::EnumNameOf(int64_t value) const {
    for (const EnumMember& e : EnumNames())
        if (e.value == value) return e.name;
    return nullptr;
}

namespace {

bool IsWhole(const FieldType& type) {
    return type.kind == FieldKind::Integer || type.kind == FieldKind::Enum;
}

bool Fits(const FieldType& type, int64_t number) {
    // Eight bytes are settled first, since shifting an int64_t by 64 below would be undefined. The
    // number arrives as an int64_t, so only a negative one for an unsigned type can fail to fit.
    if (type.size >= 8) return type.isSigned || number >= 0;
    const int bits = static_cast<int>(type.size) * 8;
    if (type.isSigned) {
        // For one signed byte, bits is 8 and high is 127, so -128 to 127 fit; one unsigned byte
        // takes 0 to 255.
        const int64_t high = (int64_t{1} << (bits - 1)) - 1;
        return number >= -high - 1 && number <= high;
    }
    return number >= 0 && number < (int64_t{1} << bits);
}

} // namespace

namespace detail {

// Through memcpy: the value may be an enum, which its underlying type may not alias.
template <class I>
I Load(const void* value) {
    I v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

template <class I>
void Store(void* value, I v) {
    std::memcpy(value, &v, sizeof v);
}

int64_t LoadWhole(const FieldType& type, const void* value) {
    switch (type.size) {
    case 1:
        return type.isSigned ? Load<int8_t>(value) : Load<uint8_t>(value);
    case 2:
        return type.isSigned ? Load<int16_t>(value) : Load<uint16_t>(value);
    case 4:
        return type.isSigned ? Load<int32_t>(value) : Load<uint32_t>(value);
    default:
        return Load<int64_t>(value);
    }
}

// Unsigned types serve signed fields too, because the low bytes are the same: in one byte, -1 is
// stored as 0xff and 300 as 44. No range is checked here; SetInteger does that before it calls.
void StoreWhole(const FieldType& type, void* value, int64_t number) {
    // Narrowing conversions are modular, as a cast in code would be.
    switch (type.size) {
    case 1:
        Store(value, static_cast<uint8_t>(number));
        break;
    case 2:
        Store(value, static_cast<uint16_t>(number));
        break;
    case 4:
        Store(value, static_cast<uint32_t>(number));
        break;
    default:
        Store(value, number);
        break;
    }
}

} // namespace detail

using detail::LoadWhole;
using detail::StoreWhole;

// Other kinds give 0, which looks the same as a stored 0, so check the kind where that matters.
int64_t GetInteger(const FieldType& type, const void* value) {
    return IsWhole(type) ? LoadWhole(type, value) : 0;
}

bool SetInteger(const FieldType& type, void* value, int64_t number) {
    if (!IsWhole(type) || !Fits(type, number)) return false;
    StoreWhole(type, value, number);
    return true;
}

double GetNumber(const FieldType& type, const void* value) {
    if (type.kind == FieldKind::Float)
        return type.size == 4 ? static_cast<double>(*static_cast<const float*>(value))
                              : *static_cast<const double*>(value);
    // Read directly as unsigned: through the int64_t of LoadWhole, 2^63 would come out negative.
    if (type.kind == FieldKind::Integer && type.size >= 8 && !type.isSigned)
        return static_cast<double>(*static_cast<const uint64_t*>(value));
    return IsWhole(type) ? static_cast<double>(LoadWhole(type, value)) : 0.0;
}

bool SetNumber(const FieldType& type, void* value, double number) {
    if (type.kind == FieldKind::Float) {
        const double limit = type.size == 4 ? static_cast<double>(std::numeric_limits<float>::max())
                                            : std::numeric_limits<double>::max();
        // Checked before the cast, as narrowing a double beyond float's range is undefined: 1e39
        // is refused for a float but accepted for a double.
        if (!std::isfinite(number) || std::fabs(number) > limit) return false;
        if (type.size == 4)
            *static_cast<float*>(value) = static_cast<float>(number);
        else
            *static_cast<double*>(value) = number;
        return true;
    }
    // The negated comparison also refuses NaN, and the size limit refuses infinity, which equals
    // its own floor. 9.2e18 lies just below 2^63, so the cast to int64_t is defined. Enums are
    // refused here, though SetInteger takes them.
    if (type.kind != FieldKind::Integer || !(number == std::floor(number)) || std::fabs(number) > 9.2e18)
        return false;
    return SetInteger(type, value, static_cast<int64_t>(number));
}

Object* GetRef(const FieldType& type, const void* value) {
    return type.kind == FieldKind::Ref ? type.refGet(value) : nullptr;
}

Object* ConvertRef(const FieldType& type, Object* object) {
    if (type.kind != FieldKind::Ref || object == nullptr) return nullptr;
    const TypeInfo& target = *type.RefTarget();
    // Tested first, so a reference that can hold the game object itself keeps it, and its
    // components are not searched.
    if (object->GetType().IsA(target)) return object;
    if (target.kind == TypeKind::Component)
        if (auto* go = As<GameObject>(object)) return go->GetComponent(target);
    return nullptr;
}

bool SetRef(const FieldType& type, void* value, Object* object) {
    if (type.kind != FieldKind::Ref) return false;
    Object* target = ConvertRef(type, object);
    // Written even when the conversion found nothing, so a failed call loses the old target,
    // whereas a failed SetInteger or SetNumber leaves the value alone.
    type.refSet(value, target);
    // Emptying the reference on purpose, with a null object, counts as success.
    return target != nullptr || object == nullptr;
}

size_t ListSize(const FieldType& type, const void* value) {
    return type.kind == FieldKind::List ? type.containerSize(value) : 0;
}

void ListResize(const FieldType& type, void* value, size_t size) {
    if (type.kind == FieldKind::List) type.listResize(value, size);
}

// The address points into the vector's storage, so a later resize of the list may invalidate it.
void* ListElement(const FieldType& type, void* value, size_t index) {
    if (type.kind != FieldKind::List) return nullptr;
    SNAPFIT_ASSERT(index < type.containerSize(value), "list element out of range");
    return type.listElement(value, index);
}

void* MapValue(const FieldType& type, void* value, int64_t key) {
    return type.kind == FieldKind::Map ? type.mapValue(value, key) : nullptr;
}

namespace detail {

// The member pointer's bytes must fit the 16 of FieldInfo::member. The returned reference points
// into the vector and may dangle once another field is added.
FieldInfo& AddField(std::vector<FieldInfo>& fields, const char* name, const FieldType& type,
                    void* (*at)(void*, const FieldInfo&), const void* member, size_t memberSize) {
    FieldInfo& f = fields.emplace_back();
    f.name = name;
    f.type = &type;
    f.at = at;
    std::memcpy(f.member, member, memberSize);
    return f;
}

// Marks the field added last, so it must be called before the next one is registered.
void MarkRequired(std::vector<FieldInfo>& fields) {
    SNAPFIT_ASSERT(!fields.empty(), "Required() follows the field it marks");
    FieldInfo& f = fields.back();
    const FieldType* held = f.type;
    // Only one container is unwrapped: a list of references passes, but a list of lists still
    // holds a List and fails the assertion below.
    if (held->kind == FieldKind::List || held->kind == FieldKind::Map) held = held->element;
    SNAPFIT_ASSERT(held->kind == FieldKind::Ref,
                   "only a reference, or a list or dictionary of them, is required");
    f.flags |= FIELD_REQUIRED;
}

// A null argType registers a method that takes nothing, which is how Component::Invoke looks one
// up.
void AddMethod(std::vector<MethodInfo>& methods, const char* name, const std::type_info* argType,
               void (*invoke)(Object&, const MethodInfo&, const void*), const void* method,
               size_t methodSize) {
    MethodInfo& m = methods.emplace_back();
    m.name = name;
    m.argType = argType;
    m.invoke = invoke;
    std::memcpy(m.method, method, methodSize);
}

} // namespace detail

void CloneValue(const FieldType& type, const void* source, void* target, const CloneContext& map) {
    switch (type.kind) {
    case FieldKind::String:
        *static_cast<std::string*>(target) = *static_cast<const std::string*>(source);
        break;
    case FieldKind::Ref: {
        // The target's counterpart in the clone when it is inside the tree, else the same object.
        Object* raw = type.refRaw(source);
        // The raw target is used because a destroyed object must still be recognised as the one to
        // map.
        Object* mapped = raw ? map.Remap(raw) : nullptr;
        // refSet expects an object already known to be of the target type, so a counterpart of
        // another type empties the reference instead.
        type.refSet(target, mapped && mapped->GetType().IsA(*type.RefTarget()) ? mapped : nullptr);
        break;
    }
    case FieldKind::List: {
        const size_t n = type.containerSize(source);
        // Resized first so that each source element has a slot to be cloned into; surplus elements
        // of the target go.
        type.listResize(target, n);
        for (size_t i = 0; i < n; ++i)
            CloneValue(*type.element, type.listElement(const_cast<void*>(source), i),
                       type.listElement(target, i), map);
        break;
    }
    case FieldKind::Map: {
        // Without the clear, keys found only in the target would survive: a source with key 1
        // copied over keys 1 and 2 must leave only 1. The entries are then added again by
        // mapValue.
        type.mapClear(target);
        ForEachEntry(type, source, [&](int64_t key, const void* entry) {
            CloneValue(*type.element, entry, type.mapValue(target, key), map);
        });
        break;
    }
    case FieldKind::Struct:
        // One FieldInfo locates the field in both structs, so source and target must be of the
        // same struct type.
        for (const FieldInfo& f : *type.Fields())
            CloneValue(*f.type, f.AddressIn(source), f.AddressIn(target), map);
        break;
    // The element describes the whole list of bindings, so this goes through the List case, and
    // references inside the bindings are remapped like others.
    case FieldKind::Event:
        // Listeners added in code belong to the original; only the authored calls are copied.
        CloneValue(*type.element, type.eventBindings(const_cast<void*>(source)), type.eventBindings(target),
                   map);
        break;
    default:
        // Bools, numbers, vectors, rotations, colours, masks and enums are plain bytes.
        std::memcpy(target, source, type.size);
        break;
    }
}

} // namespace engine
