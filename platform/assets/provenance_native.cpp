// Where loaded things came from, and writing a live value back into its file: native only, as
// the browser has no files to edit.
#include "platform/assets/provenance.h"

#include "platform/assets/asset_store.h"
#include "platform/assets/json_document.h"
#include "platform/assets/template.h"
#include "platform/log/log.h"
#include "platform/object/field_json.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/object/type_of.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace engine {
namespace {

// The keys of a scene's entry that are the object's own, not its components'.
constexpr std::array<std::string_view, 7> OBJECT_VALUE_KEYS = {"name",     "active",   "layer", "tag",
                                                               "position", "rotation", "scale"};

bool IsObjectValueKey(std::string_view key) {
    return std::find(OBJECT_VALUE_KEYS.begin(), OBJECT_VALUE_KEYS.end(), key) != OBJECT_VALUE_KEYS.end();
}

/// A value written as a file holds it.
template <class F>
Json Written(const F& value) {
    return WriteValue(FieldTypeOf<F>(), &value);
}

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

/// The thing by its type and name (a component by its object's).
std::string Describe(const Object& thing) {
    const auto* c = As<Component>(&thing);
    const std::string& name =
        c != nullptr && c->GetGameObject() ? c->GetGameObject()->GetName() : thing.GetName();
    return thing.GetType().name + (c != nullptr ? " of \"" : " \"") + name + "\"";
}

/// The one line for what cannot be placed.
bool Refuse(const Object& thing, std::string_view why, std::string& error) {
    error = PrintableText(Describe(thing) + ": " + std::string(why));
    return false;
}

/// Reads `value` as the loader would into `probe` and gives the value written back from it: the
/// same as the live value's when the file's text already says what the object holds.
bool ReadBack(const Object& thing, std::string_view key, const Json& value, Json& out) {
    LoadContext ctx;
    ctx.loadAsset = [](const std::string& path, LoadContext& c) { return AssetStore::Get().Load(path, c); };
    if (As<GameObject>(&thing) != nullptr) {
        if (key == "position" || key == "scale") {
            glm::vec3 v{0.0f};
            if (!ReadJson(value, v, ctx)) return false;
            out = Written(v);
        } else if (key == "rotation") {
            glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};
            if (!ReadJson(value, q, ctx)) return false;
            out = Written(q);
        } else {
            out = value;
        }
        return true;
    }
    if (key == "enabled" && As<Component>(&thing) != nullptr) {
        out = value;
        return true;
    }
    const TypeInfo& type = thing.GetType();
    const FieldInfo* f = type.FindField(key);
    if (f == nullptr || !type.create) return false;
    auto probe = type.create();
    if (!ReadField(*f, *probe, value, ctx)) return false;
    out = WriteField(*f, *probe);
    return true;
}

/// What an object placed from a template takes from it for a key its placing entry leaves
/// out: the value of the template's own object.
bool Inherited(const Object& thing, std::string_view key, Json& out) {
    const Provenance* p = thing.GetProvenance().get();
    if (p == nullptr || !p->instance || As<GameObject>(&thing) == nullptr) return false;
    LoadContext ctx;
    const std::shared_ptr<Object> loaded = AssetStore::Get().Load(p->file, ctx);
    if (As<Template>(loaded.get()) == nullptr) return false;
    const auto tpl = std::static_pointer_cast<Template>(loaded);
    for (const auto& o : tpl->objects)
        if (o->GetProvenance() && o->GetProvenance()->file == p->file &&
            o->GetProvenance()->entry == p->entry) {
            std::string unused;
            return FieldValue(*o, key, out, unused);
        }
    return false;
}

} // namespace

std::string Provenance::KeyPointer(std::string_view key) const {
    for (const auto& [name, pointer] : keys)
        if (name == key) return pointer;
    return {};
}

std::shared_ptr<Provenance> RecordProvenance(const std::string& file, const std::string& entry,
                                             const Json& object, const std::vector<std::string>& skip,
                                             std::string_view nested) {
    auto p = std::make_shared<Provenance>();
    p->file = file;
    p->entry = entry;
    if (!object.is_object()) return p;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(skip.begin(), skip.end(), it.key()) != skip.end()) continue;
        if (!nested.empty() && it.key() == nested) continue;
        p->keys.emplace_back(it.key(), entry + "/" + JsonDocument::Token(it.key()));
    }
    if (!nested.empty())
        if (auto n = object.find(nested); n != object.end() && n->is_object()) {
            const std::string base = entry + "/" + JsonDocument::Token(nested);
            for (auto it = n->begin(); it != n->end(); ++it)
                p->keys.emplace_back(it.key(), base + "/" + JsonDocument::Token(it.key()));
        }
    return p;
}

bool FindFieldPlace(const Object& thing, std::string_view key, FieldPlace& out, std::string& error) {
    const Provenance* p = thing.GetProvenance().get();
    if (p == nullptr) return Refuse(thing, "was not read from a file", error);
    if (As<GameObject>(&thing) != nullptr) {
        if (!IsObjectValueKey(key))
            return Refuse(thing, "a game object has no key " + Quoted(key) + " (its components hold fields)",
                          error);
        // A template's instance is edited where it is placed: its entry overrides the template.
        const Provenance& at = p->instance ? *p->instance : *p;
        out.file = at.file;
        out.pointer = at.KeyPointer(key);
        if (out.pointer.empty()) out.pointer = at.entry + "/" + JsonDocument::Token(key);
        return true;
    }
    const bool component = As<Component>(&thing) != nullptr;
    if (!(component && key == "enabled") && thing.GetType().FindField(key) == nullptr)
        return Refuse(thing, "has no field " + Quoted(key), error);
    out.file = p->file;
    out.pointer = p->KeyPointer(key);
    if (!out.pointer.empty()) return true;
    // A field named as a component's own keys goes in its nested "fields".
    const bool nested = component && (key == "type" || key == "enabled") && thing.GetType().FindField(key);
    out.pointer = p->entry + (nested ? "/fields/" : "/") + JsonDocument::Token(key);
    return true;
}

bool FieldValue(const Object& thing, std::string_view key, Json& out, std::string& error) {
    FieldPlace place;
    if (!FindFieldPlace(thing, key, place, error)) return false;
    if (const auto* go = As<GameObject>(&thing)) {
        const Transform& t = *go->GetTransform();
        if (key == "name") out = go->GetName();
        if (key == "active") out = go->ActiveSelf();
        if (key == "layer") out = go->layer;
        if (key == "tag") out = go->tag;
        if (key == "position") out = Written(t.LocalPosition());
        if (key == "rotation") out = Written(t.LocalRotation());
        if (key == "scale") out = Written(t.LocalScale());
        return true;
    }
    if (const auto* c = As<Component>(&thing); c != nullptr && key == "enabled") {
        out = c->IsEnabled();
        return true;
    }
    out = WriteField(*thing.GetType().FindField(key), thing);
    return true;
}

bool WriteFieldBack(const Object& thing, std::string_view key, JsonDocument& doc, std::string& error) {
    FieldPlace place;
    Json value;
    if (!FieldValue(thing, key, value, error)) return false;
    static_cast<void>(FindFieldPlace(thing, key, place, error));
    const std::string& name = doc.Name();
    if (name != place.file && !name.ends_with("/" + place.file)) {
        error = PrintableText(name + ": is not " + place.file + ", where the " + std::string(key) + " of " +
                              Describe(thing) + " is written");
        return false;
    }
    Json held;
    std::string unused;
    if (!doc.Has(place.pointer)) {
        if (Json inherited; Inherited(thing, key, inherited) && inherited == value) return true;
    } else if (doc.Get(place.pointer, held, unused)) {
        Json readBack;
        if (ReadBack(thing, key, held, readBack) && readBack == value) return true;
        // A reference to an object of the file writes as no asset: it would be lost.
        if (value.is_null() && held.is_object() && held.contains("ref")) {
            error = PrintableText(name + ": at " + place.pointer +
                                  ": a reference to an object of the file is changed only in the file");
            return false;
        }
    }
    // A field named "type" or "enabled" of a component without a "fields" object yet.
    const size_t slash = place.pointer.rfind('/');
    const std::string parent = place.pointer.substr(0, slash);
    if (!doc.Has(parent) && parent.ends_with("/fields")) {
        Json fields = Json::object();
        fields[std::string(key)] = value;
        return doc.Set(parent, fields, error);
    }
    return doc.Set(place.pointer, value, error);
}

} // namespace engine
