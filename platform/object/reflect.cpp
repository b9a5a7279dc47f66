/*
 * Backs loading from data with error reporting, member lookup and a registry of types by name.
 * Register gives a type its dotted name and adds it to the registry, where Find looks it up.
 * Member lookups walk from a type up through its bases, so a subtype's entry is found before a
 * base's of the same name. LoadContext carries the path being read and the error text.
 */
#include "platform/object/reflect.h"

#include "platform/log/log.h"
#include "platform/object/field_json.h"

namespace engine {

// --- LoadContext ---------------------------------------------------------------------------

bool LoadContext::Expected(std::string_view what, const Json& got) {
    // The first error wins: a later failure still returns false but leaves the text alone.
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

// size_ is initialised before the body appends, so it holds the path's length without this key.
LoadContext::Scope::Scope(LoadContext& ctx, std::string_view key) : ctx_(ctx), size_(ctx.path.size()) {
    ctx.path += '/';
    // JSON pointer escapes.
    for (char ch : key) {
        // Key "a/b~c" is appended as "a~1b~0c", so its slash does not read as another level.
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

// --- TypeInfo and the registry --------------------------------------------------------------

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    // Matches on name alone, so among overloads the first registered in the nearest type is
    // returned.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == methodName) return &m;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName, const std::type_info* argType) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods) {
            if (m.name != methodName) continue;
            // A null argType accepts only a method taking nothing; otherwise the argument type
            // must be equal, with no conversions.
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

TypeRegistry& TypeRegistry::Get() {
    // Constructed on first use, so registrars running during static initialisation can call this
    // in any order.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(TypeInfo& info) {
    SNAPFIT_ASSERT(!byName_.count(info.name) || byName_[info.name] == &info,
                   "two types share a data-file name");
    // A repeated registration of the same info stops here, which keeps it from being listed twice
    // in all_.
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
        // "engine::Foo" becomes "engine.Foo"; a lone colon is kept and spaces are dropped.
        if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out += '.';
            ++i;
        } else if (s[i] != ' ') {
            out += s[i];
        }
    }
    return out;
}

void Register(TypeInfo& info, const char* cppName) {
    info.fullName = DottedName(cppName);
    TypeRegistry::Get().Add(info);
}

} // namespace detail

// --- Assets behind references ----------------------------------------------------------------

Object* ResolveAssetRoot(const std::shared_ptr<Object>& asset) {
    return asset ? asset->AssetRoot() : nullptr;
}

std::string AssetPathOf(const Object* object) { return object ? object->AssetPath() : std::string(); }

} // namespace engine
