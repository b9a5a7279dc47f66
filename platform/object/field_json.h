#pragma once

// Reflected values in JSON: reading (with the load's one error line), writing and the JSON
// Schema, for every field kind, from the field descriptions. Only code that parses or writes
// documents uses this; the definitions, and the JSON library, stay in field_json.cpp.

#include "platform/object/field_info.h"
#include "platform/object/type_info.h"

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace engine {

template <class F>
constexpr const FieldType& FieldTypeOf();

/// How an error line names a JSON value: "the number 3", "an array of 2", "an object".
std::string DescribeJson(const Json& value);

/// Reads a value of the type from JSON into `value`; false, with ctx.error set, on bad data.
/// Lists, dictionaries and vectors are taken whole or not at all.
bool ReadValue(const FieldType& type, void* value, const Json& j, LoadContext& ctx);
Json WriteValue(const FieldType& type, const void* value);
/// The JSON Schema of the values of the type.
Json ValueSchema(const FieldType& type);

/// The same for one field of an object, with the field's range applied: a value outside it
/// is an error and leaves the field as it was.
bool ReadField(const FieldInfo& field, Object& object, const Json& j, LoadContext& ctx);
Json WriteField(const FieldInfo& field, const Object& object);
Json FieldSchema(const FieldInfo& field);

/// Every required field of the object (FIELD_REQUIRED, its type and bases) is set: a reference
/// not null, a list's or dictionary's entries none null. False with the error at the first that
/// is not; `given` is the JSON object the fields were read from, to tell "nothing" from null.
bool CheckRequiredFields(const Object& object, const Json& given, LoadContext& ctx);

/// A value read in code (a scene entry's pose, a test's struct); FieldTypeOf is in reflect.h.
template <class F>
bool ReadJson(const Json& j, F& out, LoadContext& ctx) {
    return ReadValue(FieldTypeOf<F>(), &out, j, ctx);
}

} // namespace engine
