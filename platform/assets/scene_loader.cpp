/*
 * Turns the JSON of a scene into live objects held by a Template, and copies object trees.
 * BuildTemplate goes over the entries in passes: it makes every object and component, links
 * parents by id, reads the fields, then runs the checks that span the file. Each pass needs what
 * the one before has finished, since an id or a reference may name an entry further down. An entry
 * naming a template loads that asset and copies its root tree through CloneTrees, then lays its
 * own values over the copy. Every failure returns false at once and leaves the output partly
 * filled.
 */
#include "platform/assets/scene_loader.h"

#include "platform/assets/asset_store.h"
#include "platform/assets/provenance.h"
#include "platform/assets/template.h"
#include "platform/log/log.h"
#include "platform/object/field_json.h"
#include "platform/object/object_access.h"
#include "platform/object/reflect.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

namespace engine {
namespace {

// Lists a parent before its children and finishes one child's subtree before the next begins.
// CloneTrees pairs sources and clones by this order, and BuildTemplate relies on it to find the
// root's clone at the front.
void PreOrder(const GameObject& root, std::vector<const GameObject*>& out) {
    out.push_back(&root);
    for (Transform* child : root.GetTransform()->Children()) PreOrder(*child->GetGameObject(), out);
}

// Every key the loader reads from an object's entry has to be listed here, or CheckKeys refuses
// the file before the key is looked at.
const std::vector<std::string> OBJECT_KEYS = {"id",    "name",       "parent",   "active",
                                              "layer", "tag",        "position", "rotation",
                                              "scale", "components", "template"};

// Stops at the first key outside `allowed`, so a misspelt key is an error and not a silently
// ignored value. The entry must already be known to be a JSON object, because iterators over other
// kinds have no key().
bool CheckKeys(const Json& entry, const std::vector<std::string>& allowed, LoadContext& ctx) {
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        bool known = false;
        for (auto& k : allowed) known = known || k == it.key();
        if (!known) {
            LoadContext::Scope scope(ctx, it.key());
            return ctx.Fail("unknown key \"" + it.key() + "\"");
        }
    }
    return true;
}

// An absent key succeeds and leaves `out` as it was, so the caller puts the default, or the value
// taken from a template, in `out` beforehand. A key that is present must be readable, even when it
// holds null.
template <class F>
bool ReadOptional(const Json& entry, const char* key, F& out, LoadContext& ctx) {
    if (!entry.contains(key)) return true;
    LoadContext::Scope scope(ctx, key);
    return ReadJson(entry[key], out, ctx);
}

// A pose a level can be played in: the shipped objects sit within 10 units of their parents
// and keep the scale of 1 (their shapes carry their sizes), so a position past 10,000 units or
// a scale off 1e-4..1e4 in magnitude (a model shrunk to nothing, or blown past every camera)
// is an authoring fault, not a look.
constexpr float MAX_POSITION = 10000.0f;
// Both limits are compared with the magnitude: a scale of -2 passes as a mirrored one, while 0 is
// refused. The limits themselves are allowed.
constexpr float MIN_SCALE = 1e-4f;
constexpr float MAX_SCALE = 1e4f;

// Judges the pose as it stands after the entry has been laid over the template's values, not just
// what the entry says. Axes are taken in turn, position before scale, and the first bad one is
// reported.
bool CheckPose(const Json& entry, const glm::vec3& pos, const glm::vec3& scale, LoadContext& ctx) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(pos[i]) > MAX_POSITION) {
            LoadContext::Scope key(ctx, "position");
            // The value may have come from a cloned template, and then the entry has no number to
            // quote. Indexing a const Json with a missing key is undefined, so this test has to
            // come before the lookup below.
            if (!entry.contains("position")) return ctx.Fail("expected a position from -10000 to 10000");
            LoadContext::Scope at(ctx, static_cast<size_t>(i));
            return ctx.Expected("a position from -10000 to 10000", entry["position"][static_cast<size_t>(i)]);
        }
        const float s = std::fabs(scale[i]);
        if (s < MIN_SCALE || s > MAX_SCALE) {
            LoadContext::Scope key(ctx, "scale");
            if (!entry.contains("scale")) return ctx.Fail("expected a scale of 0.0001 to 10000 in magnitude");
            LoadContext::Scope at(ctx, static_cast<size_t>(i));
            return ctx.Expected("a scale of 0.0001 to 10000 in magnitude (either sign)",
                                entry["scale"][static_cast<size_t>(i)]);
        }
    }
    return true;
}

// `count` includes the objects about to be added, so callers ask before making them: 10 objects in
// the file and a template of 4 ask for 14. Exactly MAX_OBJECTS is still accepted.
bool CheckObjectCount(size_t count, LoadContext& ctx) {
    if (count <= Template::MAX_OBJECTS) return true;
    return ctx.Fail("expected at most " + std::to_string(Template::MAX_OBJECTS) +
                    " objects in a file once its templates are expanded, got " + std::to_string(count) +
                    " with this one");
}

#ifndef __EMSCRIPTEN__
// Where each object and component of the file was written, for an editor to write edits back.
void RecordObject(const Template& out, size_t index, const Json& entry, GameObject& go, bool fromTemplate) {
    // `index` is the entry's place in the file's array, not in out.objects. The two drift apart
    // once a template expands: if entry 0 becomes five objects, entry 1 is still "/objects/1".
    const std::string pointer = "/objects/" + std::to_string(index);
    auto here = RecordProvenance(out.assetPath, pointer, entry, {"components"});
    if (!fromTemplate) {
        go.SetProvenance(std::move(here));
        return;
    }
    // The template's root, overridden by this entry.
    auto made = go.GetProvenance() ? std::make_shared<Provenance>(*go.GetProvenance()) : here;
    // A cloned object shares its provenance with the template's own object, so `made` is a
    // separate copy; setting `instance` on the shared one would mark the template itself as placed
    // here. If the template's root was placed from yet another template, this entry replaces that
    // older instance.
    made->instance = std::move(here);
    go.SetProvenance(std::move(made));
}

// The keys inside "fields" are recorded under their deeper pointer, such as
// "/objects/2/components/0/fields/type". The skipped "type" is only the outer one that names the
// component, so a field of that name keeps its place.
void RecordComponent(const Template& out, size_t index, size_t k, const Json& entry, Component& c) {
    const std::string pointer = "/objects/" + std::to_string(index) + "/components/" + std::to_string(k);
    c.SetProvenance(RecordProvenance(out.assetPath, pointer, entry, {"type"}, "fields"));
}
#endif

} // namespace

// Works in three passes because a field may refer to an object later in the walk: the mapping must
// be complete before the first field is copied. `make` decides who owns the new objects, and only
// raw pointers are returned. The roots must not lie inside one another, or the shared part would
// be cloned twice.
std::vector<GameObject*> CloneTrees(const std::vector<const GameObject*>& roots,
                                    const std::function<GameObject*(const std::string&)>& make,
                                    CloneContext& map) {
    std::vector<const GameObject*> sources;
    for (const GameObject* r : roots) PreOrder(*r, sources);
    std::vector<GameObject*> clones;
    clones.reserve(sources.size());
    // 1. Every object and component, recording the mapping.
    for (const GameObject* src : sources) {
        GameObject* dst = make(src->GetName());
        // The provenance is shared, not copied, so a clone still says which template entry it came
        // from.
        dst->SetProvenance(src->GetProvenance());
        dst->layer = src->layer;
        dst->tag = src->tag;
        // Takes the object's own flag, not whether its parents are active, so a clone under an
        // inactive parent does not become inactive itself.
        ObjectAccess::SetActiveFlag(*dst, src->ActiveSelf());
        map.map[src] = dst;
        // The new object already has a transform, so the source's is mapped to that one. The
        // parent lookup in the next pass depends on this pair.
        map.map[src->GetTransform()] = dst->GetTransform();
        for (auto& c : src->Components()) {
            // Copying the transform as well would attach a second one; its pose is copied
            // separately below.
            if (c.get() == src->GetTransform()) continue;
            // A component without a factory is logged and left out, and the rest of the tree is
            // still cloned. It gets no mapping, which is how the field pass knows to skip it.
            if (!c->GetType().create) {
                Log::Error("cannot clone component " + c->GetType().name + ": it has no factory");
                continue;
            }
            auto copy = std::static_pointer_cast<Component>(c->GetType().create());
            ObjectAccess::SetEnabledFlag(*copy, c->IsEnabled());
            copy->SetProvenance(c->GetProvenance());
            // The map holds a bare pointer, so the component has to be kept alive by the object it
            // is attached to.
            map.map[c.get()] = copy.get();
            ObjectAccess::Attach(*dst, copy);
        }
        clones.push_back(dst);
    }
    // 2. Hierarchy and local poses.
    for (size_t i = 0; i < sources.size(); ++i) {
        const Transform* st = sources[i]->GetTransform();
        Transform* dt = clones[i]->GetTransform();
        ObjectAccess::SetLocal(*dt, st->LocalPosition(), st->LocalRotation(), st->LocalScale());
        // A root's parent usually lies outside the cloned trees and is then not in the map: the
        // clone stays unparented and keeps the same local pose. Links within the trees are always
        // found, as every transform was mapped in the first pass.
        if (st->Parent() != nullptr) {
            auto it = map.map.find(st->Parent());
            if (it != map.map.end()) ObjectAccess::Link(*dt, *static_cast<Transform*>(it->second));
        }
    }
    // 3. Fields, with references into the trees pointing at the clones.
    for (const GameObject* src : sources)
        for (auto& c : src->Components()) {
            // The transform is in the map too, so it needs its own test here; its values were
            // already set through SetLocal.
            auto it = map.map.find(c.get());
            if (it == map.map.end() || c.get() == src->GetTransform()) continue;
            c->GetType().ForEachField(
                [&](const FieldInfo& f) { CloneValue(*f.type, f.Address(*c), f.Address(*it->second), map); });
        }
    return clones;
}

bool BuildTemplate(const Json& doc, Template& out, LoadContext& ctx) {
    if (!doc.is_object() || !doc.contains("objects")) return ctx.Expected("an object with \"objects\"", doc);
    if (!CheckKeys(doc, {"objects"}, ctx)) return false;
    LoadContext::Scope objectsScope(ctx, "objects");
    const Json& entries = doc["objects"];
    if (!entries.is_array()) return ctx.Expected("an array of objects", entries);

    // Holds only the ids written in this file. Objects inside an expanded template cannot be named
    // from here, apart from its root when the placing entry gives it an id.
    std::unordered_map<std::string, GameObject*> byId;
    // Indexed by entry, with a template's root standing for its whole tree, since out.objects may
    // hold several objects for one entry.
    std::vector<GameObject*> made(entries.size(), nullptr);
    // A component whose fields are still to be read. `json` points into `doc`, which stays
    // unchanged during the call, and the two indices rebuild the path for error messages.
    struct PendingComponent {
        Component* component;
        const Json* json;
        size_t entry;
        size_t index;
    };
    std::vector<PendingComponent> pending;

    // 1. Objects and components.
    for (size_t i = 0; i < entries.size(); ++i) {
        LoadContext::Scope scope(ctx, i);
        const Json& e = entries[i];
        if (!e.is_object()) return ctx.Expected("an object", e);
        if (!CheckKeys(e, OBJECT_KEYS, ctx)) return false;
        std::string name = "GameObject";
        if (!ReadOptional(e, "name", name, ctx)) return false;
        GameObject* go = nullptr;
        if (e.contains("template")) {
            LoadContext::Scope ts(ctx, "template");
            if (!e["template"].is_string()) return ctx.Expected("a template path", e["template"]);
            if (e.contains("components"))
                return ctx.Fail("an object made from a template takes no components");
            auto asset = ctx.loadAsset ? ctx.loadAsset(e["template"].get<std::string>(), ctx) : nullptr;
            auto* tpl = As<Template>(asset.get());
            if (!asset) return false;
            if (!tpl || !tpl->Root())
                return ctx.Fail("\"" + e["template"].get<std::string>() + "\" is not a template");
            // Counts the template's whole object list before anything is cloned, so templates
            // placed inside templates cannot grow a file past the limit.
            if (!CheckObjectCount(out.objects.size() + tpl->objects.size(), ctx)) return false;
            CloneContext map;
            // The clones go into out.objects, leaving the loaded template untouched for its other
            // users.
            auto clones = CloneTrees(
                {tpl->Root()}, [&](const std::string& n) { return out.NewObject(n); }, map);
            go = clones.front();
            // Without a "name" of its own the entry keeps the template's name; the default
            // "GameObject" is only for objects made from nothing.
            if (e.contains("name")) go->SetName(name);
        } else {
            if (!CheckObjectCount(out.objects.size() + 1, ctx)) return false;
            go = out.NewObject(name);
        }
        made[i] = go;
#ifndef __EMSCRIPTEN__
        // Has to follow the cloning, which puts the template's provenance on the object for this
        // call to extend.
        RecordObject(out, i, e, *go, e.contains("template"));
#endif
        if (e.contains("id")) {
            LoadContext::Scope is(ctx, "id");
            if (!e["id"].is_string()) return ctx.Expected("a string id", e["id"]);
            // emplace keeps the first object on a repeated id and reports false, so a duplicate is
            // refused instead of redirecting references.
            if (!byId.emplace(e["id"].get<std::string>(), go).second)
                return ctx.Fail("duplicate id \"" + e["id"].get<std::string>() + "\"");
        }
        // Like the pose, layer and tag, the active flag of an object made from a template is
        // the template's own unless this file sets one.
        bool active = go->ActiveSelf();
        if (!ReadOptional(e, "active", active, ctx)) return false;
        ObjectAccess::SetActiveFlag(*go, active);
        if (!ReadOptional(e, "layer", go->layer, ctx)) return false;
        if (go->layer < 0 || go->layer > 31) {
            LoadContext::Scope ls(ctx, "layer");
            return ctx.Expected("a layer from 0 to 31", e["layer"]);
        }
        if (!ReadOptional(e, "tag", go->tag, ctx)) return false;
        // Starting from the current pose lets an entry override one part alone: giving only
        // "position" keeps the template's rotation and scale.
        glm::vec3 pos = go->GetTransform()->LocalPosition();
        glm::quat rot = go->GetTransform()->LocalRotation();
        glm::vec3 scale = go->GetTransform()->LocalScale();
        if (!ReadOptional(e, "position", pos, ctx) || !ReadOptional(e, "rotation", rot, ctx) ||
            !ReadOptional(e, "scale", scale, ctx))
            return false;
        if (!CheckPose(e, pos, scale, ctx)) return false;
        ObjectAccess::SetLocal(*go->GetTransform(), pos, rot, scale);

        if (e.contains("components")) {
            LoadContext::Scope cs(ctx, "components");
            const Json& list = e["components"];
            if (!list.is_array()) return ctx.Expected("an array of components", list);
            for (size_t k = 0; k < list.size(); ++k) {
                LoadContext::Scope ks(ctx, k);
                const Json& cj = list[k];
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                    return ctx.Expected("a component with a \"type\" name", cj);
                const std::string typeName = cj["type"].get<std::string>();
                const TypeInfo* type = TypeRegistry::Get().Find(typeName);
                // The kind is tested before the cast below, which checks nothing itself. A
                // registered type that is no component, or one without a factory, is refused like
                // an unknown name.
                if (type == nullptr || type->kind != TypeKind::Component || !type->create) {
                    LoadContext::Scope ts(ctx, "type");
                    return ctx.Fail("unknown component type \"" + typeName + "\"");
                }
                auto c = std::static_pointer_cast<Component>(type->create());
                ObjectAccess::Attach(*go, c);
#ifndef __EMSCRIPTEN__
                RecordComponent(out, i, k, cj, *c);
#endif
                // Only noted for now: a field may refer to an id that a later entry declares.
                pending.push_back({c.get(), &cj, i, k});
            }
        }
    }

    // 2. Hierarchy: every object without a parent is a root.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Json& e = entries[i];
        if (!e.contains("parent")) {
            out.roots.push_back(made[i]);
            // Kept in step with `roots`, so the same position in both gives a root and the entry
            // that made it.
            out.rootEntries.push_back(i);
            continue;
        }
        LoadContext::Scope scope(ctx, i);
        LoadContext::Scope ps(ctx, "parent");
        if (!e["parent"].is_string()) return ctx.Expected("a parent id", e["parent"]);
        auto it = byId.find(e["parent"].get<std::string>());
        if (it == byId.end()) return ctx.Fail("no object with id \"" + e["parent"].get<std::string>() + "\"");
        // Tested against the links made so far, which is enough because each link is tested before
        // it is made. If A names B and B names A, A goes under B first; then B is refused, as its
        // wanted parent A is already below it.
        if (it->second->GetTransform()->IsChildOf(made[i]->GetTransform()))
            return ctx.Fail("parent \"" + e["parent"].get<std::string>() + "\" would make a cycle");
        ObjectAccess::Link(*made[i]->GetTransform(), *it->second->GetTransform());
    }

    // 3. Fields, now that every local id resolves.
    ctx.resolveLocal = [&byId](const std::string& id) -> Object* {
        // An unknown id gives null, leaving it to the field reader to report.
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    };
    ctx.inThisFile = [&out](const Object& gameObject) {
        // Compares addresses over all objects made here, so the inner objects of an expanded
        // template count as part of the file although they have no id in it.
        return std::any_of(out.objects.begin(), out.objects.end(),
                           [&](const std::shared_ptr<GameObject>& o) { return o.get() == &gameObject; });
    };
    for (auto& p : pending) {
        LoadContext::Scope s1(ctx, p.entry);
        LoadContext::Scope s2(ctx, "components");
        LoadContext::Scope s3(ctx, p.index);
        // A component that says nothing about it is enabled.
        bool enabled = true;
        if (!ReadOptional(*p.json, "enabled", enabled, ctx)) return false;
        ObjectAccess::SetEnabledFlag(*p.component, enabled);
        // These three keys are kept from being read as fields; any other key of the entry is taken
        // as a field's value.
        if (!ReadFieldValues(*p.component, *p.json, ctx, {"type", "enabled", "fields"})) return false;
        // "type" and "enabled" name the component itself; a field of the same name (a piece's
        // own type, say) is given in a nested "fields" object instead.
        if (!p.json->contains("fields")) {
            if (!CheckReadObject(*p.component, *p.json, ctx)) return false;
            continue;
        }
        const Json& nested = (*p.json)["fields"];
        {
            LoadContext::Scope fs(ctx, "fields");
            if (!nested.is_object()) return ctx.Expected("an object of fields", nested);
            // Read after the outer keys, so a field given in both places ends with the nested
            // value. No key is held back here, as "type" and "enabled" are plain fields at this
            // level.
            if (!ReadFieldValues(*p.component, nested, ctx, {})) return false;
        }
        // Lays the nested keys over a copy of the entry, so the check sees one flat set of given
        // values. With "type": "Door" outside and "type": "oak" in "fields", it sees "oak", the
        // value the field was read from.
        Json given = *p.json;
        for (auto it = nested.begin(); it != nested.end(); ++it) given[it.key()] = it.value();
        if (!CheckReadObject(*p.component, given, ctx)) return false;
    }
    // The function refers to the local `byId`, so it must not stay in the context after this call.
    ctx.resolveLocal = nullptr;

    // 4. Checks that look across the file, now that every field of every component is read.
    for (auto& p : pending) {
        // Walks from the component's own type up through its bases, so a check declared on a base
        // also covers the types derived from it.
        for (const TypeInfo* t = &p.component->GetType(); t; t = t->base) {
            if (!t->validateInFile) continue;
            LoadContext::Scope s1(ctx, p.entry);
            LoadContext::Scope s2(ctx, "components");
            LoadContext::Scope s3(ctx, p.index);
            if (!t->validateInFile(*p.component, ctx)) {
                // Cleared on this exit as well as at the end, because the function refers to
                // `out`, which the context may outlive.
                ctx.inThisFile = nullptr;
                return false;
            }
        }
    }
    ctx.inThisFile = nullptr;
    return true;
}

} // namespace engine
