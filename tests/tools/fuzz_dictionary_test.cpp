// The asset fuzz target's dictionary (fuzz/assets.dict) holds every key and name a file can
// use, so the fuzzer reaches past the "unknown field" errors. The keys come from the same
// field descriptions the loader reads; this keeps the dictionary in step with them.

#include "platform/object/reflect.h"
#include "testkit/engine/headless.h"

#include <fstream>
#include <set>
#include <string>
#include <string_view>

namespace {

using engine::FieldInfo;
using engine::FieldKind;
using engine::FieldType;

/// The dictionary's tokens, without their quotes: "\"speed\":" is \"speed\": in the file.
std::set<std::string> Tokens(const std::string& path) {
    std::set<std::string> tokens;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
        std::string token;
        for (size_t i = 1; i + 1 < line.size(); ++i) {
            if (line[i] == '\\' && i + 2 < line.size()) ++i;
            token += line[i];
        }
        tokens.insert(token);
    }
    return tokens;
}

void KeyOf(std::string_view name, std::set<std::string>& out) {
    out.insert("\"" + std::string(name) + "\":");
}

/// The keys and names a value of this type can be written with, through every nested kind.
void Collect(const FieldType& type, std::set<std::string>& keys, std::set<std::string>& names) {
    switch (type.kind) {
    case FieldKind::Enum:
        for (const engine::EnumMember& e : type.EnumNames()) names.insert("\"" + std::string(e.name) + "\"");
        break;
    case FieldKind::Map:
        for (const engine::EnumMember& e : type.key->EnumNames()) KeyOf(e.name, keys);
        Collect(*type.element, keys, names);
        break;
    case FieldKind::List:
    case FieldKind::Event:
        Collect(*type.element, keys, names);
        break;
    case FieldKind::Struct:
        for (const FieldInfo& f : *type.Fields()) {
            KeyOf(f.name, keys);
            Collect(*f.type, keys, names);
        }
        break;
    default:
        break;
    }
}

class FuzzDictionary : public testkit::Headless {};

TEST_F(FuzzDictionary, HoldsEveryFieldKeyAndEnumNameOfTheRegisteredTypes) {
    const std::set<std::string> tokens = Tokens(testkit::SourceDir() + "/fuzz/assets.dict");
    ASSERT_FALSE(tokens.empty());
    std::set<std::string> wanted;
    std::set<std::string> names;
    // A file's own keys, read by the loader rather than through a type's fields.
    for (const char* key :
         {"objects", "id", "name", "parent", "active", "layer", "tag", "position", "rotation", "scale",
          "components", "template", "type", "enabled", "fields", "ref", "asset"})
        KeyOf(key, wanted);
    for (const engine::TypeInfo* type : engine::TypeRegistry::Get().All()) {
        names.insert("\"" + type->name + "\"");
        type->ForEachField([&](const FieldInfo& f) {
            KeyOf(f.name, wanted);
            Collect(*f.type, wanted, names);
        });
    }
    wanted.insert(names.begin(), names.end());
    std::string missing;
    for (const std::string& token : wanted)
        if (!tokens.count(token)) missing += " " + token;
    EXPECT_EQ(missing, "") << "add these to fuzz/assets.dict, one a line, quoted and escaped";
}

} // namespace
