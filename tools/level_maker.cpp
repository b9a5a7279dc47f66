/*
 * Creates a playable starter level from four built-in shapes and adds it to the game's list of
 * levels. NewLevel runs its checks first, then has one LevelWriter write part templates, model,
 * animated model, pieces, cards and level data. The cards are drawn from the piece templates
 * through the asset store, so the parts and pieces must be on disk, and the store pointed at the
 * folder, before that step. The finished level and then the changed game data are loaded as a
 * trial, and the game data file is saved last. A failure once writing has begun goes through
 * LevelWriter's Undo.
 */
#include "tools/level_maker.h"

#include "platform/assets/asset_store.h"
#include "platform/assets/json_document.h"
#include "platform/base/atomic_write.h"
#include "platform/log/log.h"
#include "tools/card_drawing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace snapfit::tools {
namespace {

namespace fs = std::filesystem;
using engine::Json;

/// The layer the pieces' sensors look for slots on.
constexpr int SLOT_LAYER = 6;
/// The three-quarter view every model of the game is turned to.
const Json MODEL_TURN = {-18.06, 26.39, -8.75};
/// The filled model's place; the animated one starts higher and the win drops it there.
const Json MODEL_AT = {0, 1.2, 0};
const Json ANIMATED_AT = {0, 1.7, 0};
constexpr const char* GAME_DATA = "data/GameData.json";

// One shape of the level. `name` goes into file names and object ids, and `type` pairs a piece
// with its slot and is the key in the level's dictionaries, so both must differ from part to part.
// The Json members are arrays of three numbers, pasted into the templates as they are.
struct Part {
    const char* name; ///< file and object names
    const char* type; ///< its slot's and piece's ObjectType
    const char* mesh;
    const char* color;
    Json size;
    Json rotation;
    Json slot; ///< where it sits on the model
};

/// Four simple shapes, each its own colour, on a two by two grid in front of the base.
const std::vector<Part>& Parts() {
    // Built on the first call and kept, so the references handed out stay good and each writing
    // step sees the same parts in the same order.
    static const std::vector<Part> parts = {
        {"box", "Insert1", "Box", "#e63946", {0.9, 0.9, 0.9}, {0, 0, 0}, {-0.9, 0.85, 0}},
        {"ball", "Insert2", "Sphere", "#457b9d", {1.0, 1.0, 1.0}, {0, 0, 0}, {0.9, 0.85, 0}},
        {"drum", "Insert3", "Cylinder", "#2a9d8f", {0.95, 0.8, 0.95}, {90, 0, 0}, {-0.9, -0.85, 0}},
        {"cone", "Insert4", "Cone", "#f4a261", {1.0, 1.0, 1.0}, {0, 0, 0}, {0.9, -0.85, 0}},
    };
    return parts;
}

// Changes a first letter from a to z and nothing else: "box" becomes "Box", while an empty string
// or "2nd" comes back as it was.
std::string Capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// The two kinds of link in the files: Asset names another file by its path under the asset folder,
// Ref names an object by its id within the same file. NewLevel also compares an Asset value with
// the entries of the level list, so its form must match theirs.
Json Asset(const std::string& path) { return {{"asset", path}}; }
Json Ref(const std::string& id) { return {{"ref", id}}; }

/// A scene or template file as the game's own are laid out: one object a line.
std::string ObjectFile(const std::vector<Json>& objects) {
    std::string text = "{ \"objects\": [";
    // The separator goes before each object, with a comma from the second one on, so the last
    // object has no trailing comma and the text stays valid JSON.
    for (size_t i = 0; i < objects.size(); ++i)
        text += (i == 0 ? "\n    " : ",\n    ") + engine::JsonDocument::OneLine(objects[i]);
    return text + " ] }\n";
}

/// A data asset as `snapfit_assets new` writes one.
std::string DataFile(const Json& doc) { return doc.dump(2) + "\n"; }

// Knows where each file of a level goes, writes them, and remembers what it wrote. The name goes
// into paths unchecked, so it must have passed PlainName, and the Claims must have been found
// free. A step that fails returns false and leaves its earlier files in place until the caller
// runs Undo.
class LevelWriter {
public:
    LevelWriter(std::string name, std::string dir) : name_(std::move(name)), dir_(std::move(dir)) {}

    // These paths are relative to the asset folder and serve both as places to write and as links
    // inside the JSON, so a file and the links to it change together. For a level "farm", the
    // box's piece is "templates/farm/piece_box.json".
    std::string Templates() const { return "templates/" + name_; }
    std::string PartFile(const std::string& part) const { return Templates() + "/parts/" + part + ".json"; }
    std::string PieceFile(const Part& p) const { return Templates() + "/piece_" + p.name + ".json"; }
    std::string CardFile(const Part& p) const { return "sprites/" + name_ + "/" + p.name + ".png"; }
    std::string ModelFile() const { return Templates() + "/model.json"; }
    std::string AnimatedFile() const { return Templates() + "/animated.json"; }
    std::string AnimFile() const { return "anim/" + name_ + ".json"; }
    std::string ObjectDataFile() const { return "levels/" + name_ + "/objects.json"; }
    std::string LevelFile() const { return "levels/" + name_ + "/level.json"; }

    /// Every path the level takes; none may be there before.
    std::vector<std::string> Claims() const {
        // The first three are folders of the level's own and cover everything inside them. The
        // controller sits directly in the shared "anim" folder, so it is claimed as a single file.
        return {Templates(), "sprites/" + name_, "levels/" + name_, AnimFile()};
    }

    /// Writes `text` as the asset `path`, making its folders; false with the error set.
    bool Write(const std::string& path, const std::string& text, std::string& error) {
        const fs::path full = fs::path(dir_) / path;
        if (!MakeFolders(full.parent_path(), error)) return false;
        std::string reason;
        if (!engine::files::WriteAtomically(full.string(), text, reason)) {
            error = full.string() + ": cannot be written: " + reason;
            return false;
        }
        // Recorded after the write has succeeded, so Undo does not go after a path this level
        // failed to write.
        written_.push_back(path);
        return true;
    }

    /// Records a file another writer made (the cards).
    void Made(const std::string& path) { written_.push_back(path); }

    /// Takes back everything this level wrote, newest first, then the folders it made.
    void Undo() {
        // Errors are ignored here so that one file that cannot be removed does not stop the rest
        // from going.
        std::error_code ec;
        for (auto it = written_.rbegin(); it != written_.rend(); ++it) fs::remove(fs::path(dir_) / *it, ec);
        // Folders were recorded outermost first, so walking backwards empties the inner ones
        // before their parents. fs::remove takes a folder only when it is empty, so one that holds
        // something else stays.
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) fs::remove(*it, ec);
        written_.clear();
        folders_.clear();
    }

    const std::vector<std::string>& Written() const { return written_; }

    // Writes the base plate and one template per part. A part's own rotation, such as the drum's
    // 90 degrees about x, sits on the child "s0", which leaves the root free for the position or
    // turn given where the template is used.
    bool WriteParts(std::string& error) {
        const Json base = {{"id", "root"}, {"name", "Base"}};
        // The camera looks along +z, so a z of 0.45 puts the plate behind the shapes, whose slots
        // are at z 0.
        const Json plate = {{"id", "s0"},
                            {"name", "s0"},
                            {"parent", "root"},
                            {"position", {0, 0, 0.45}},
                            {"components",
                             {{{"type", "MeshRenderer"},
                               {"mesh", "RoundedBox"},
                               {"color", "#8d99ae"},
                               {"size", {3.7, 3.5, 0.5}}}}}};
        if (!Write(PartFile("base"), ObjectFile({base, plate}), error)) return false;
        for (const Part& p : Parts()) {
            const Json root = {{"id", "root"}, {"name", Capitalised(p.name)}};
            const Json shape = {
                {"id", "s0"},
                {"name", "s0"},
                {"parent", "root"},
                {"rotation", p.rotation},
                {"components",
                 {{{"type", "MeshRenderer"}, {"mesh", p.mesh}, {"color", p.color}, {"size", p.size}}}}};
            if (!Write(PartFile(p.name), ObjectFile({root, shape}), error)) return false;
        }
        return true;
    }

    // Builds the model the player fills: the base, and for each part a chain of slot, marker and
    // ghost, each the parent of the next. Names such as "Marker" repeat, so the links rely on the
    // ids, which carry the part's name.
    bool WriteModel(std::string& error) {
        std::vector<Json> objects = {
            {{"id", "model"},
             {"name", Capitalised(name_)},
             {"position", MODEL_AT},
             {"rotation", MODEL_TURN},
             {"components",
              {{{"type", "FrameTarget"}}, {{"type", "FrameToShapes"}}, {{"type", "ContactShadow"}}}}},
            {{"id", "base"}, {"name", "Base"}, {"parent", "model"}, {"template", PartFile("base")}}};
        for (const Part& p : Parts()) {
            const std::string slot = std::string("slot_") + p.name, marker = std::string("marker_") + p.name;
            // The slot answers to a piece through two values WritePieces repeats: the layer, which
            // is in the sensor's hitMask, and the type. Slot centres are 1.8 apart across and 1.7
            // up, so colliders 1.2 wide leave gaps of 0.6 and 0.5 and do not overlap. Keep that in
            // mind when moving slots or enlarging colliders.
            objects.push_back({{"id", slot},
                               {"name", "Slot" + Capitalised(p.name)},
                               {"parent", "model"},
                               {"position", p.slot},
                               {"layer", SLOT_LAYER},
                               {"components",
                                {{{"type", "BoxCollider"}, {"size", {1.2, 1.2, 0.6}}},
                                 {{"type", "ItemObjectInfo"},
                                  {"fields", {{"type", p.type}}},
                                  {"meshRenderer", Ref(marker)}}}}});
            // The marker's id is used twice: by the slot's meshRenderer above, and by its own
            // SlotMarker, whose ghost is the MeshGhost on this same object.
            objects.push_back(
                {{"id", marker},
                 {"name", "Marker"},
                 {"parent", slot},
                 {"components",
                  {{{"type", "MeshGhost"}}, {{"type", "SlotMarker"}, {"ghost", Ref(marker)}}}}});
            objects.push_back({{"id", std::string("ghost_") + p.name},
                               {"name", "Ghost"},
                               {"parent", marker},
                               {"template", PartFile(p.name)}});
        }
        return Write(ModelFile(), ObjectFile(objects), error);
    }

    // The scale track finds its target by the path "Body", so the object named "Body" below must
    // keep that name. Base and parts hang under it and are squashed together, while the root keeps
    // the position and turn it was given.
    bool WriteAnimated(std::string& error) {
        // The win's trigger gives the whole model a squash and a stretch.
        const Json scale = {{"path", "Body"},
                            {"property", "Scale"},
                            {"keys",
                             {{{"time", 0}, {"value", {1, 1, 1}}},
                              {{"time", 0.15}, {"value", {1.12, 0.88, 1.12}}},
                              {{"time", 0.3}, {"value", {0.94, 1.1, 0.94}}},
                              {{"time", 0.6}, {"value", {1, 1, 1}}}}}};
        // Idle has no tracks, so the model holds still until the trigger. The last scale key, at
        // 0.6, falls on the end of the Run clip and brings the model back to its full size.
        const Json controller = {{"type", "AnimatorController"},
                                 {"defaultState", "Idle"},
                                 {"states",
                                  {{{"name", "Idle"}, {"clip", {{"length", 1}, {"loop", true}}}},
                                   {{"name", "Run"}, {"clip", {{"length", 0.6}, {"tracks", {scale}}}}}}},
                                 {"transitions", {{{"from", "*"}, {"to", "Run"}, {"trigger", "Run"}}}}};
        if (!Write(AnimFile(), DataFile(controller), error)) return false;
        std::vector<Json> objects = {
            {{"id", "anim"},
             {"name", Capitalised(name_) + "Animated"},
             {"position", ANIMATED_AT},
             {"rotation", MODEL_TURN},
             {"components",
              {{{"type", "ContactShadow"}},
               {{"type", "Animator"}, {"controller", Asset(AnimFile())}},
               {{"type", "ItemController"}, {"animator", Ref("anim")}}}}},
            {{"id", "body"}, {"name", "Body"}, {"parent", "anim"}},
            {{"id", "base"}, {"name", "Base"}, {"parent", "body"}, {"template", PartFile("base")}}};
        // The same offsets as the model's slots, so the animated copy shows each part where the
        // player put it.
        for (const Part& p : Parts())
            objects.push_back({{"id", std::string("part_") + p.name},
                               {"name", Capitalised(p.name)},
                               {"parent", "body"},
                               {"position", p.slot},
                               {"template", PartFile(p.name)}});
        return Write(AnimatedFile(), ObjectFile(objects), error);
    }

    // A piece is a root that is dragged, a probe that senses slots, and a look that is seen. The
    // turn is on the look alone, so the probe stays unturned. The root's z of -2 is nearer the
    // camera than the model at z 0.
    bool WritePieces(std::string& error) {
        for (const Part& p : Parts()) {
            const std::vector<Json> objects = {
                {{"id", "root"},
                 {"name", "Piece" + Capitalised(p.name)},
                 {"position", {0, 0, -2.0}},
                 {"components",
                  {{{"type", "DrawOver"}},
                   {{"type", "ItemDrag"}, {"fields", {{"type", p.type}}}, {"sensor", Ref("probe")}}}}},
                {{"id", "probe"},
                 {"name", "Probe"},
                 {"parent", "root"},
                 {"components",
                  {{{"type", "Sensor"},
                    {"raycastType", "BoxCast"},
                    {"raycastLength", 4},
                    {"raycastThin", 0.3},
                    {"hitMask", {SLOT_LAYER}}}}}},
                // Turned as the model is, so the piece looks as it will once in its slot.
                {{"id", "look"},
                 {"name", "Look"},
                 {"parent", "root"},
                 {"rotation", MODEL_TURN},
                 {"template", PartFile(p.name)}}};
            if (!Write(PieceFile(p), ObjectFile(objects), error)) return false;
        }
        return true;
    }

    // Draws each piece's card from the template WritePieces has just saved; the empty part name
    // makes the whole piece the subject.
    bool WriteCards(std::string& error) {
        for (const Part& p : Parts()) {
            // WriteCard writes the file itself, so the folder is made here and the file recorded
            // through Made, or Undo would not know of either. From the second part on the folder
            // exists and this does nothing.
            if (!MakeFolders((fs::path(dir_) / CardFile(p)).parent_path(), error)) return false;
            if (!WriteCard(PieceFile(p), "", CardView{}, CardFile(p), error)) return false;
            Made(CardFile(p));
        }
        return true;
    }

    // Maps each part's type to its card and its piece: "Insert1" leads to box.png and
    // piece_box.json. Two parts of one type would leave just the later one in both dictionaries.
    bool WriteLevelData(std::string& error) {
        Json sprites = Json::object(), pieces = Json::object();
        for (const Part& p : Parts()) {
            sprites[p.type] = Asset(CardFile(p));
            pieces[p.type] = Asset(PieceFile(p));
        }
        const Json objectData = {
            {"type", "ObjectData"}, {"typeItem", "None"}, {"spriteDict", sprites}, {"sceneNodeDict", pieces}};
        const Json level = {{"type", "LevelData"},
                            {"item", Asset(ModelFile())},
                            {"itemAnimtion", Asset(AnimatedFile())},
                            {"objectData", Asset(ObjectDataFile())}};
        return Write(ObjectDataFile(), DataFile(objectData), error) &&
               Write(LevelFile(), DataFile(level), error);
    }

private:
    // Climbs from `folder` to the nearest folder that exists, then makes the missing ones from the
    // outside in. With "levels" absent, "levels/farm" is noted before "levels", and the reversed
    // walk makes "levels" first. Folders found on the climb are not recorded, so Undo leaves them
    // alone.
    bool MakeFolders(const fs::path& folder, std::string& error) {
        std::vector<fs::path> missing;
        std::error_code ec;
        for (fs::path f = folder; !f.empty() && !fs::exists(f, ec); f = f.parent_path()) missing.push_back(f);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            // create_directory also returns false when the folder is already there, so only a set
            // error code counts as failure.
            if (!fs::create_directory(*it, ec) && ec) {
                error = it->string() + ": cannot be made: " + ec.message();
                return false;
            }
            folders_.push_back(*it);
        }
        return true;
    }

    std::string name_;
    std::string dir_;
    // Relative to the asset folder, unlike folders_, which holds paths that already include dir_;
    // Undo therefore joins dir_ to these alone.
    std::vector<std::string> written_;
    std::vector<fs::path> folders_;
};

// Leaving out '/' and '.' keeps the name a single folder name, so it cannot lead elsewhere as ".."
// would. An empty name would turn the claim into the shared "templates/" folder itself. The ranges
// are spelled out so the locale plays no part.
bool PlainName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

/// Points the asset store at a folder for a while; puts it back, emptied, when it goes.
class StoreAt {
public:
    // The old root is read in the initialiser, before the body replaces it. Clearing drops assets
    // loaded from the old folder, which could otherwise answer for the same relative paths in the
    // new one.
    explicit StoreAt(const std::string& root) : previous_(engine::AssetStore::Get().Root()) {
        engine::AssetStore::Get().SetRoot(root);
        engine::AssetStore::Get().Clear();
    }
    ~StoreAt() {
        engine::AssetStore::Get().SetRoot(previous_);
        engine::AssetStore::Get().Clear();
    }
    // A copy would put the old root back when it went, while the original was still in use.
    StoreAt(const StoreAt&) = delete;
    StoreAt& operator=(const StoreAt&) = delete;

private:
    std::string previous_;
};

} // namespace

// Every check up to the StoreAt comes before the first write, so those failures simply return.
// From there on, `ok` carries the first failure past the remaining steps to the single Undo near
// the end.
NewLevelResult NewLevel(const std::string& name, const std::string& assetsDir) {
    NewLevelResult r;
    if (!PlainName(name)) {
        r.error = "the level name \"" + engine::PrintableText(name) +
                  "\" must be 1 to 64 letters, digits, '_' or '-' (it names the level's folders)";
        return r;
    }
    // An empty folder means the current one. Trailing slashes go, so "assets//" becomes "assets"
    // and the joined paths read cleanly, but a lone "/" is kept because it is the root.
    std::string dir = assetsDir.empty() ? "." : assetsDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::error_code ec;
    r.gameData = dir + "/" + GAME_DATA;
    if (!fs::is_directory(dir, ec)) {
        r.error = "the asset folder \"" + dir + "\" does not exist";
        return r;
    }
    engine::JsonDocument gameData;
    if (!gameData.ReadFile(r.gameData, r.error)) return r;
    LevelWriter level(name, dir);
    const Json entry = Asset(level.LevelFile());
    Json levels;
    std::string why;
    if (!gameData.Get("/levelDatas", levels, why) || !levels.is_array()) {
        r.error = r.gameData + ": at /levelDatas: expected the array of levels to add the new one to";
        return r;
    }
    for (const std::string& claim : level.Claims())
        if (fs::exists(fs::path(dir) / claim, ec)) {
            r.error = dir + "/" + claim + " already exists; nothing was written";
            return r;
        }
    // The list can still name a level whose files are gone, which the check on claims does not
    // notice; adding it again would list it twice.
    if (std::find(levels.begin(), levels.end(), entry) != levels.end()) {
        r.error = r.gameData + " already lists " + level.LevelFile() + "; nothing was written";
        return r;
    }

    StoreAt store(dir);
    // The game's own checks judge the level (playable: every piece finds its slot) before
    // the game's list of levels takes it.
    bool ok = level.WriteParts(r.error) && level.WriteModel(r.error) && level.WriteAnimated(r.error) &&
              level.WritePieces(r.error) && level.WriteCards(r.error) && level.WriteLevelData(r.error);
    if (ok) {
        engine::LoadContext ctx;
        ok = engine::AssetStore::Get().Load(level.LevelFile(), ctx) != nullptr;
        if (!ok) r.error = ctx.error;
    }
    // In a JSON pointer "-" means the place after the last element, so the level is appended. The
    // editor's menu counts on that when it takes the last index as the new level's. This changes
    // the document in memory, not the file.
    if (ok) ok = gameData.Insert("/levelDatas/-", entry, r.error);
    if (ok) {
        // The store still holds the level from the trial above; emptying it makes the game data
        // load its assets afresh.
        engine::AssetStore::Get().Clear();
        engine::LoadContext ctx;
        // Loads the changed text under the real file's path, so a list the game would refuse is
        // caught while the file on disk is still the old one.
        ok = engine::AssetStore::Get().LoadText(gameData.Text(), GAME_DATA, ctx) != nullptr;
        if (!ok) r.error = ctx.error;
    }
    // Last on purpose: the game data is not among the files Undo takes back, so it is replaced
    // only once everything else has held.
    if (ok) ok = gameData.Save(r.gameData, r.error);
    if (!ok) {
        level.Undo();
        r.error += " (nothing was left written)";
        return r;
    }
    // Lists the new files only; the changed game data file is reported in r.gameData. On failure
    // the list stays empty.
    r.written = level.Written();
    r.ok = true;
    return r;
}

} // namespace snapfit::tools
