#pragma once

#include "platform/object/game_object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace editor {

/// Where a scene object was written: which file's "objects" entry. An object made from a
/// template entry has two: its pose, name, active flag, layer and tag are the entry's own
/// (`pose`), its components are the template's root entry (`body`, possibly several files
/// down). Both are the same entry for a plain object.
struct EntryRef {
    std::string file; ///< Under the asset folder.
    size_t entry = 0; ///< Index in the file's "objects".
    bool operator==(const EntryRef&) const = default;
    /// "/objects/<entry>".
    std::string Pointer() const { return "/objects/" + std::to_string(entry); }
};

struct ObjectSource {
    EntryRef pose;
    EntryRef body;
    /// The entry's local id, empty when it has none (a reference to it cannot be written).
    std::string bodyId;
};

/// Which file and entry each scene object came from, found by walking a file's entries as
/// the loader builds them (an entry's template tree first, then the entries that name it as
/// parent, in order) beside the object tree made from it. Objects made at play (a dragged
/// piece, a particle burst) come from no file.
class Sources {
public:
    /// Maps the tree under `root`, an instance of the file's root `rootIndex` (a template file
    /// has one root; a scene file's roots in order). False with the reason when the file cannot
    /// be read or its shape differs from the tree (the tree was changed since it was made).
    bool AddTree(engine::GameObject& root, const std::string& file, size_t rootIndex, std::string& error);
    /// Maps the roots of a scene loaded from `file`: the first roots of `roots` in order.
    bool AddScene(const std::vector<engine::GameObject*>& roots, const std::string& file, std::string& error);

    const ObjectSource* Find(const engine::GameObject& object) const;
    void Clear() { sources_.clear(); }
    /// The files an object of the map came from.
    std::vector<std::string> Files() const;

private:
    struct Layout {
        struct Entry {
            std::string id, parent, templatePath;
        };
        std::vector<Entry> entries;
        std::vector<size_t> roots;
        std::map<std::string, std::vector<size_t>> children; // by parent id, in file order
    };
    const Layout* LayoutOf(const std::string& file, std::string& error);
    bool MapObject(engine::GameObject& object, const std::string& file, size_t entry, std::string& error);
    bool MapChildren(engine::GameObject& object, const std::string& file, size_t entry, int& next,
                     std::string& error);
    bool TemplateRoot(const std::string& file, std::string& templateFile, size_t& rootEntry,
                      std::string& error);

    std::map<const engine::GameObject*, ObjectSource> sources_;
    std::map<std::string, std::unique_ptr<Layout>> layouts_;
};

} // namespace editor
