/*
 * Walks a file's entries and the live object tree side by side and records, for each object
 * reached, the entry that places it and the entry that holds its components. AddTree() and
 * AddScene() pick the starting entries; MapObject() then follows the template chain, and
 * MapChildren() pairs child objects with child entries and calls MapObject() again for each. Both
 * rely on parsed layouts cached by file name, and the pairing works by position alone, so the tree
 * must still have the order the loader gave it.
 */
#include "editor/sources.h"

#include "platform/assets/asset_store.h"
#include "platform/object/transform.h"

#include <nlohmann/json.hpp>

#include <set>

namespace editor {

// A failed read is not cached, so the next call tries again. A layout that was read stays, even
// after Clear(), and its address holds while other files are added, which the recursive walk
// depends on.
const Sources::Layout* Sources::LayoutOf(const std::string& file, std::string& error) {
    auto it = layouts_.find(file);
    if (it != layouts_.end()) return it->second.get();
    engine::Json doc;
    if (!engine::AssetStore::Get().ReadJson(file, doc, error)) return nullptr;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        error = file + ": holds no \"objects\"";
        return nullptr;
    }
    auto layout = std::make_unique<Layout>();
    // A missing key or a value that is no string reads as empty, so such an entry still takes its
    // slot and later indexes keep matching the file.
    const auto text = [](const engine::Json& e, const char* key) {
        return e.is_object() && e.contains(key) && e[key].is_string() ? e[key].get<std::string>()
                                                                      : std::string();
    };
    for (const engine::Json& e : doc["objects"]) {
        Layout::Entry entry{text(e, "id"), text(e, "parent"), text(e, "template")};
        const size_t index = layout->entries.size();
        if (entry.parent.empty())
            layout->roots.push_back(index);
        else
            layout->children[entry.parent].push_back(index);
        layout->entries.push_back(std::move(entry));
    }
    return layouts_.emplace(file, std::move(layout)).first->second.get();
}

bool Sources::TemplateRoot(const std::string& file, std::string& templateFile, size_t& rootEntry,
                           std::string& error) {
    const Layout* layout = LayoutOf(file, error);
    if (!layout) return false;
    if (layout->roots.size() != 1) {
        error = file + ": a template has one root object, this has " + std::to_string(layout->roots.size());
        return false;
    }
    templateFile = file;
    rootEntry = layout->roots.front();
    return true;
}

// `next` is the first child of `object` not yet paired, shared by all template levels. If the
// template's root has two children and the entry adds one, the template takes children 0 and 1 and
// the entry takes 2. Too few children is an error; extra ones stay unmapped.
bool Sources::MapChildren(engine::GameObject& object, const std::string& file, size_t entry, int& next,
                          std::string& error) {
    const Layout* layout = LayoutOf(file, error);
    if (!layout) return false;
    const Layout::Entry& e = layout->entries[entry];
    // The loader clones an entry's template first; the entries naming it as parent come after.
    if (!e.templatePath.empty()) {
        std::string inner;
        size_t root = 0;
        if (!TemplateRoot(e.templatePath, inner, root, error)) return false;
        if (!MapChildren(object, inner, root, next, error)) return false;
    }
    // Without an id no other entry can name this one as parent.
    if (e.id.empty()) return true;
    auto it = layout->children.find(e.id);
    if (it == layout->children.end()) return true;
    const engine::Transform* t = object.GetTransform();
    for (size_t child : it->second) {
        if (next >= t->ChildCount()) {
            error =
                file + ": the object of entry " + std::to_string(entry) + " has fewer children than the file";
            return false;
        }
        if (!MapObject(*t->GetChild(next++)->GetGameObject(), file, child, error)) return false;
    }
    return true;
}

bool Sources::MapObject(engine::GameObject& object, const std::string& file, size_t entry,
                        std::string& error) {
    const Layout* layout = LayoutOf(file, error);
    if (!layout) return false;
    ObjectSource& s = sources_[&object];
    s.pose = {file, entry};
    s.body = {file, entry};
    s.bodyId = layout->entries[entry].id;
    // The components come from the innermost template's root entry.
    std::set<std::string> seen{file};
    // Each step moves `body` one template down while `pose` stays. If entry 3 of a scene uses a
    // template whose root, entry 0, uses another, pose ends at the scene's entry 3 and body at the
    // root entry of the last file.
    for (std::string tpl = layout->entries[s.body.entry].templatePath; !tpl.empty();) {
        // A cycle would keep this loop running forever. MapChildren() recurses along the same
        // chain without a check of its own, so this one has to come first.
        if (!seen.insert(tpl).second) {
            error = tpl + ": uses itself as a template";
            return false;
        }
        std::string inner;
        size_t root = 0;
        if (!TemplateRoot(tpl, inner, root, error)) return false;
        s.body = {inner, root};
        const Layout* innerLayout = LayoutOf(inner, error);
        if (!innerLayout) return false;
        s.bodyId = innerLayout->entries[root].id;
        tpl = innerLayout->entries[root].templatePath;
    }
    int next = 0;
    return MapChildren(object, file, entry, next, error);
}

// `rootIndex` counts roots, not entries: with roots at entries 0 and 3, index 1 means entry 3.
bool Sources::AddTree(engine::GameObject& root, const std::string& file, size_t rootIndex,
                      std::string& error) {
    const Layout* layout = LayoutOf(file, error);
    if (!layout) return false;
    if (rootIndex >= layout->roots.size()) {
        error = file + ": has no root object " + std::to_string(rootIndex);
        return false;
    }
    return MapObject(root, file, layout->roots[rootIndex], error);
}

bool Sources::AddScene(const std::vector<engine::GameObject*>& roots, const std::string& file,
                       std::string& error) {
    const Layout* layout = LayoutOf(file, error);
    if (!layout) return false;
    // Further roots are allowed and stay unmapped.
    if (roots.size() < layout->roots.size()) {
        error = file + ": the scene has fewer root objects than the file";
        return false;
    }
    for (size_t i = 0; i < layout->roots.size(); ++i)
        if (!MapObject(*roots[i], file, layout->roots[i], error)) return false;
    return true;
}

// Null means the object was not mapped. The pointer holds until Clear().
const ObjectSource* Sources::Find(const engine::GameObject& object) const {
    auto it = sources_.find(&object);
    return it == sources_.end() ? nullptr : &it->second;
}

// The set sorts the names and drops repeats. A template in the middle of a chain is listed only
// when objects were mapped from its own entries.
std::vector<std::string> Sources::Files() const {
    std::set<std::string> files;
    for (const auto& [object, s] : sources_) {
        files.insert(s.pose.file);
        files.insert(s.body.file);
    }
    return {files.begin(), files.end()};
}

} // namespace editor
