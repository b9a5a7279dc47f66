#pragma once

#include "platform/object/type_info.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Template;
class GameObject;

/// Loads and keeps the game's authored data: scenes and templates (object trees), data
/// assets and sprites, each by its path under the asset folder. Paths are checked: nothing
/// outside the asset folder can be reached through data.
class AssetStore {
public:
    /// The most pixels all the pictures loaded in a run may hold: 64 Mpixel, 256 MB decoded.
    /// The game's own hold 0.4 Mpixel; a picture alone may be 4096 x 4096 (16 Mpixel).
    static constexpr uint64_t MAX_SPRITE_PIXELS = uint64_t{64} << 20;

    static AssetStore& Get();

    void SetRoot(std::string root);
    const std::string& Root() const { return root_; }

    /// A path relative to the asset folder with no "..", "." or empty parts, no absolute
    /// start and only plain characters; empty (and the reason in error) otherwise.
    static std::string CheckPath(const std::string& path, std::string& error);

    /// The asset at this path, loaded once and kept for the run. On bad data: nullptr and
    /// ctx.error names the file, the JSON path and what was expected.
    std::shared_ptr<Object> Load(const std::string& path, LoadContext& ctx);
    /// An asset from JSON text, as if read from `path` (for the errors and the asset's own
    /// path), neither cached nor checked for cycles; what it refers to loads as usual.
    std::shared_ptr<Object> LoadText(std::string_view text, const std::string& path, LoadContext& ctx);
    /// A scene file, read and fully checked, ready to be cloned into the world.
    std::shared_ptr<Template> LoadSceneData(const std::string& path, std::string& error);
    /// Reads a JSON file under the asset folder.
    bool ReadJson(const std::string& path, Json& out, std::string& error) const;
    /// The path of the loaded asset whose root (a template's root object, a data asset) is
    /// `object`; empty when no loaded asset is.
    std::string PathOf(const Object* object) const;
    /// Forgets every loaded asset (tests switch asset folders).
    void Clear();

#ifndef __EMSCRIPTEN__
    // Live reload (natively: the browser's files never change).
    /// Whether the asset at this path has been loaded and is kept.
    bool IsLoaded(const std::string& path) const { return cache_.count(path) != 0; }
    /// The loaded assets that refer to the one at `path` (a template entry, an {"asset"}
    /// reference), directly or through others, nearest first.
    std::vector<std::string> Dependents(const std::string& path) const;
    /// Loads these files again (paths under the asset folder), and every loaded asset that
    /// refers to one of them, in place of what the store held; a changed file nothing had
    /// loaded is loaded as a check (unless it is gone). `reloaded` lists what was loaded, the
    /// changed files first. On bad data nothing changes: the store keeps what it held and
    /// `error` is the loader's line. The assets replaced stay alive for the run, so whatever
    /// still refers to them keeps working until it takes the new ones.
    [[nodiscard]] bool Reload(const std::vector<std::string>& changed, std::vector<std::string>& reloaded,
                              std::string& error);
#endif

private:
    /// Load, for a file that names the asset: a template it names is used as one tree.
    std::shared_ptr<Object> LoadTree(const std::string& path, LoadContext& ctx);
    std::shared_ptr<Object> LoadUncached(const std::string& path, LoadContext& ctx);
    /// What the pictures and the sound files held hold, against their budgets.
    uint64_t HeldPixels() const;
    double HeldSoundSeconds() const;
    std::shared_ptr<Object> LoadDocument(const Json& doc, const std::string& path, LoadContext& ctx);

    std::string root_ = "assets";
    std::unordered_map<std::string, std::shared_ptr<Object>> cache_;
    std::vector<std::string> loading_;
#ifndef __EMSCRIPTEN__
    /// For each path, the assets whose loading asked for it.
    std::unordered_map<std::string, std::set<std::string>> dependents_;
    /// Assets a reload replaced.
    std::vector<std::shared_ptr<Object>> retired_;
#endif
};

/// Template resources: trees under "resources/" in the asset folder, by name.
class Resources {
public:
    /// The root of the template "resources/<name>.json", or nullptr when there is none
    /// (a file that exists but holds bad data is logged as an error).
    static GameObject* Load(const std::string& name);
};

/// Parses JSON text named `name` (a file, for the error): false with one printable line on
/// text that is not JSON, holds a number too large for a double or nests too deep.
bool ParseJsonText(std::string_view text, const std::string& name, Json& out, std::string& error);

/// Reads the fields of a reflected object from a JSON object, then checks it (CheckReadObject);
/// unknown keys are errors.
bool ReadFields(Object& object, const Json& fields, LoadContext& ctx,
                const std::vector<std::string>& skipKeys);
/// The values alone, for an object whose fields come from more than one JSON object.
bool ReadFieldValues(Object& object, const Json& fields, LoadContext& ctx,
                     const std::vector<std::string>& skipKeys);
/// Once every field is read: its required references are set (`given` holds the keys the
/// file gave, for the error's words), then the checks its type registered pass.
bool CheckReadObject(const Object& object, const Json& given, LoadContext& ctx);
/// Writes every field of a reflected object.
Json WriteFields(const Object& object);

} // namespace engine
