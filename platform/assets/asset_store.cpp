/*
 * Turns relative asset paths into live objects and keeps each one, so that a later request for the
 * same path gets the same object. A request goes through the path check, the cache and the cycle
 * check, then by file extension to the picture, sound or JSON reader; a JSON document becomes
 * either an object tree or one reflected data asset. References met on the way come back into the
 * store through the callback in the load context, so loading is recursive and the stack of paths
 * being loaded is shared state. An asset enters the cache only after its whole load has succeeded.
 * The field readers at the end fill a reflected object from JSON and run its checks once the
 * values are in.
 */
#include "platform/assets/asset_store.h"

#include "platform/assets/png_text.h"
#include "platform/assets/provenance.h"
#include "platform/assets/scene_loader.h"
#include "platform/assets/template.h"
#include "platform/audio/audio_clip.h"
#include "platform/base/file_bytes.h"
#include "platform/log/log.h"
#include "platform/object/field_json.h"
#include "platform/object/reflect.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace engine {

AssetStore& AssetStore::Get() {
    static AssetStore store;
    return store;
}

void AssetStore::SetRoot(std::string root) {
    // The cache is keyed by relative path alone, so under a new folder an old key would name
    // another file's asset. Setting the same root again keeps what is loaded.
    if (root != root_) Clear();
    root_ = std::move(root);
}

// Gives up only the store's share of each asset: one that is held elsewhere by shared_ptr lives
// on, while a raw pointer such as Resources::Load returns is no longer backed by the cache.
void AssetStore::Clear() {
    cache_.clear();
#ifndef __EMSCRIPTEN__
    dependents_.clear();
    // Assets replaced by a reload are let go here too, which ends their stay for the run.
    retired_.clear();
#endif
}

std::string AssetStore::PathOf(const Object* object) const {
    // Null is turned away first, since it would otherwise match an asset whose resolved root is
    // null.
    if (object == nullptr) return {};
    for (const auto& [path, asset] : cache_)
        if (asset.get() == object || ResolveAssetRoot(asset) == object) return path;
    return {};
}

// Hands the path back unchanged or returns an empty string, which callers take as failure; error
// is written only then. "scenes/a.json" passes, while "scenes//a.json" and "../a.json" do not.
std::string AssetStore::CheckPath(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "empty asset path";
        return {};
    }
    if (path.front() == '/') {
        error = "asset path \"" + path + "\" must be relative to the asset folder";
        return {};
    }
    // The ranges are compared directly, so the answer does not depend on the locale. Backslash and
    // colon are not in the list, which keeps out Windows separators and drive names.
    for (char ch : path) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                           ch == '_' || ch == '-' || ch == '.' || ch == '/' || ch == ' ';
        if (!plain) {
            error = "asset path \"" + path + "\" holds a character that is not allowed";
            return {};
        }
    }
    for (size_t at = 0; at < path.size();) {
        // For the last part find gives npos, which min turns into the path's size; at then passes
        // the size and ends the loop. "a/b" gives the ranges 0-1 and 2-3. After a trailing slash
        // at equals the size, so that empty part is not seen here and the check below the loop
        // catches it.
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == "." || part == "..") {
            error = "asset path \"" + path + "\" must not hold empty, \".\" or \"..\" parts";
            return {};
        }
    }
    if (path.back() == '/') {
        error = "asset path \"" + path + "\" names a folder";
        return {};
    }
    return path;
}

namespace {

// Deeper than any authored file goes (the deepest real asset nests 9 levels); refused
// before parsing, so that no part of loading walks a document deep enough to exhaust the stack.
constexpr int MAX_JSON_DEPTH = 64;

} // namespace

bool ParseJsonText(std::string_view text, const std::string& name, Json& out, std::string& error) {
    if (const size_t at = JsonTooDeepAt(text, MAX_JSON_DEPTH); at != std::string_view::npos) {
        // The position shown is one more than the offset found, so the first byte of the text is
        // byte 1.
        error = PrintableText(name) + ": at byte " + std::to_string(at + 1) +
                ": expected values nested at most " + std::to_string(MAX_JSON_DEPTH) + " deep";
        return false;
    }
    std::string why;
    if (!ParseJson(text, out, why)) {
        error = PrintableText(name + ": not valid JSON: " + why);
        return false;
    }
    return true;
}

bool AssetStore::ReadJson(const std::string& path, Json& out, std::string& error) const {
    // The path is joined to the root as given; Load has already put the one it passes down through
    // CheckPath.
    const std::string full = root_ + "/" + path;
    std::string text;
    if (!ReadFileBytes(full, text)) {
        error = full + ": cannot be read";
        return false;
    }
    return ParseJsonText(text, full, out, error);
}

namespace {
/// Reads "x y" as a stream reads two floats: two numbers, with nothing but white space
/// around and between them; false for anything else, a number out of a float's range included.
bool ReadTwoNumbers(const std::string& text, glm::vec2& out) {
    const char* at = text.c_str();
    // Marks the true end of the text, so that a zero byte inside it, where strtof stops, is not
    // taken for the end and the text is refused.
    const char* const last = text.c_str() + text.size();
    for (int i = 0; i < 2; ++i) {
        char* end = nullptr;
        // strtof sets errno on a range error but never clears it, so a value left by an earlier
        // call would read as a failure.
        errno = 0;
        const float v = std::strtof(at, &end);
        // end stays at the start when no number was found. strtof takes "inf" and "nan" without an
        // error, so the caller tests for finite numbers itself.
        if (end == at || errno == ERANGE) return false;
        out[i] = v;
        at = end;
    }
    while (at != last && std::isspace(static_cast<unsigned char>(*at))) ++at;
    return at == last;
}
} // namespace

namespace {
/// A template used as one tree (by a "template" entry, a reference or Resources) has one root
/// object; a scene, loaded as a whole, may have many. False with the error set, naming the
/// template's second root, for one with more.
bool CheckTemplateRoot(const std::shared_ptr<Object>& asset, LoadContext& ctx) {
    const auto* tpl = As<Template>(asset.get());
    // A context that has already failed passes as well, so its first error is not written over.
    if (tpl == nullptr || tpl->roots.size() <= 1 || ctx.Failed()) return true;
    // The fault is the template file's, at its second root; the way there follows.
    LoadContext inner;
    inner.file = AssetStore::Get().Root() + "/" + tpl->assetPath;
    LoadContext::Scope objects(inner, "objects");
    // rootEntries gives the second root's place in "objects": with roots at entries 0 and 4 the
    // error points at entry 4. With fewer than two places recorded, index 1 is used.
    LoadContext::Scope entry(inner, tpl->rootEntries.size() > 1 ? tpl->rootEntries[1] : 1);
    inner.Fail("expected one root object in a template, got another object without a \"parent\"");
    // Set directly and not through ctx.Fail, so that the line begins with the template's own file
    // and not the one that refers to it.
    ctx.error = inner.error;
    if (!ctx.file.empty())
        ctx.error +=
            PrintableText(" (reached from " + ctx.file + " at " + (ctx.path.empty() ? "/" : ctx.path) + ")");
    return false;
}

// A fault of the reference itself (a bad path, a missing file) belongs to the file and JSON
// path that hold the reference; an asset asked for by name from code has neither.
void FailReference(LoadContext& ctx, const std::string& full, const std::string& message) {
    if (!ctx.file.empty())
        ctx.Fail(message);
    else if (!ctx.Failed())
        ctx.error = PrintableText(full + ": " + message);
}
} // namespace

std::shared_ptr<Object> AssetStore::Load(const std::string& rawPath, LoadContext& ctx) {
    std::string error;
    const std::string path = CheckPath(rawPath, error);
    if (path.empty()) {
        FailReference(ctx, root_ + "/" + rawPath, error);
        return nullptr;
    }
#ifndef __EMSCRIPTEN__
    // Who asked, for a reload of this file to reach them too.
    if (!loading_.empty()) dependents_[path].insert(loading_.back());
#endif
    // The record of who asked is made above, before this early return, so that a cache hit counts
    // as a dependency too.
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    // When a.json names b.json and that names a.json, loading_ holds both as a.json is asked for
    // again. It is not cached until its load ends, so without this test the recursion would not
    // stop.
    if (std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
        FailReference(ctx, root_ + "/" + path, "asset \"" + path + "\" refers back to itself");
        return nullptr;
    }
    std::error_code ec;
    // With an error code, exists does not throw; a path that cannot be looked up is reported as
    // missing.
    if (!std::filesystem::exists(root_ + "/" + path, ec)) {
        FailReference(ctx, root_ + "/" + path, "expected an asset file, but \"" + path + "\" does not exist");
        return nullptr;
    }
    // The entry stays for exactly the LoadUncached call: nested loads read it with back() as their
    // requester. It is popped before the result is looked at, so a path that failed can be tried
    // again.
    loading_.push_back(path);
    // A context of its own makes errors name this file and start from its own JSON root.
    LoadContext inner;
    inner.file = root_ + "/" + path;
    inner.loadAsset = ctx.loadAsset;
    auto asset = LoadUncached(path, inner);
    loading_.pop_back();
    if (!asset) {
        // The inner error names the file that holds the bad value; the way there follows.
        if (!ctx.Failed()) {
            // Each level adds its suffix as the failure travels up: if a refers to b and b to a
            // bad c, the line names c's fault, then b, then a.
            ctx.error = inner.error;
            if (!ctx.file.empty())
                ctx.error +=
                    " (reached from " + ctx.file + " at " + (ctx.path.empty() ? "/" : ctx.path) + ")";
        }
        return nullptr;
    }
    // Failures are not remembered, so the next request reads the file again.
    cache_[path] = asset;
    return asset;
}

std::shared_ptr<Object> AssetStore::LoadTree(const std::string& path, LoadContext& ctx) {
    auto asset = Load(path, ctx);
    // A template refused here stays cached, because the same file may still be loaded whole as a
    // scene.
    if (asset && !CheckTemplateRoot(asset, ctx)) return nullptr;
    return asset;
}

// The budgets count what the store holds now, so an asset a reload replaced or a new run
// cleared no longer counts.
uint64_t AssetStore::HeldPixels() const {
    // Added up afresh on each call by walking the cache. Width and height are widened before they
    // are multiplied, so the product is made in 64 bits.
    uint64_t pixels = 0;
    for (const auto& [path, asset] : cache_)
        if (const auto* sprite = As<Sprite>(asset.get()))
            pixels += static_cast<uint64_t>(sprite->width) * static_cast<uint64_t>(sprite->height);
    return pixels;
}

double AssetStore::HeldSoundSeconds() const {
    // A clip without decoded samples in pcm adds nothing.
    double seconds = 0;
    for (const auto& [path, asset] : cache_)
        if (const auto* clip = As<AudioClip>(asset.get()); clip && clip->pcm) seconds += clip->length;
    return seconds;
}

std::shared_ptr<Object> AssetStore::LoadUncached(const std::string& path, LoadContext& ctx) {
    // References go through LoadTree and not Load, so a template named inside a file must have a
    // single root.
    ctx.loadAsset = [this](const std::string& p, LoadContext& c) { return LoadTree(p, c); };
    const auto dot = path.rfind('.');
    // The extension keeps its dot and is compared with case, so "a.PNG" ends as an unknown kind.
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    if (ext == ".png") {
        auto sprite = std::make_shared<Sprite>();
        sprite->assetPath = path;
        sprite->SetName(path);
        std::string bytes, error;
        const bool read = ReadFileBytes(root_ + "/" + path, bytes);
        if (!read || !sprite->Decode(bytes, error)) {
            ctx.Fail(read ? error : "cannot be read");
            return nullptr;
        }
        const uint64_t pixels = static_cast<uint64_t>(sprite->width) * static_cast<uint64_t>(sprite->height);
        // The new picture is not cached yet, so its pixels are added to those held. The budget is
        // 67108864 pixels and a 4096 x 4096 picture has 16777216: four fit exactly and a fifth is
        // refused.
        const uint64_t held = HeldPixels();
        if (held + pixels > MAX_SPRITE_PIXELS) {
            ctx.Fail("expected the pictures loaded to hold at most " + std::to_string(MAX_SPRITE_PIXELS) +
                     " pixels in all, but this one's " + std::to_string(pixels) + " bring them to " +
                     std::to_string(held + pixels));
            return nullptr;
        }
        sprite->rect = {0, 0, static_cast<float>(sprite->width), static_cast<float>(sprite->height)};
        // The centre holds unless the file has a pivot entry: a 64 x 32 picture starts with its
        // pivot at 32, 16.
        sprite->pivot = sprite->rect.Center();
        PngText text;
        std::string unread;
        // A failure to read the text entries is not an error, since the picture itself has been
        // decoded; the pivot then stays at the centre if no entry was found.
        static_cast<void>(ReadPngText(root_ + "/" + path, text, unread));
        for (const auto& [key, value] : text) {
            if (key != Sprite::PIVOT_KEY) continue;
            glm::vec2 p{0.0f};
            // A malformed pivot fails the whole load and does not fall back to the centre.
            if (!ReadTwoNumbers(value, p) || !std::isfinite(p.x) || !std::isfinite(p.y)) {
                ctx.Fail(std::string("its text entry \"") + Sprite::PIVOT_KEY +
                         "\" needs two numbers, x and y in pixels, got \"" + value + "\"");
                return nullptr;
            }
            sprite->pivot = p;
        }
        return sprite;
    }
    if (ext == ".ogg" || ext == ".wav") {
        auto clip = std::make_shared<AudioClip>();
        clip->assetPath = path;
        clip->SetName(path);
        std::string why;
        if (!clip->LoadFile(root_ + "/" + path, why)) {
            ctx.Fail("the sound " + why);
            return nullptr;
        }
        const double held = HeldSoundSeconds();
        // The clip is not cached yet, so its length is added to what is held. The message cuts
        // seconds to whole numbers: 12.9 reads as 12.
        if (held + clip->length > MAX_SOUND_SECONDS) {
            ctx.Fail("expected the sounds loaded to last at most " +
                     std::to_string(static_cast<int>(MAX_SOUND_SECONDS)) + " s in all, but this one's " +
                     std::to_string(static_cast<int>(clip->length)) + " s bring them to " +
                     std::to_string(static_cast<int>(held + clip->length)) + " s");
            return nullptr;
        }
        return clip;
    }
    if (ext != ".json") {
        ctx.Fail("unknown kind of asset (expected .json, .png, .ogg or .wav)");
        return nullptr;
    }
    Json doc;
    std::string error;
    if (!ReadJson(path, doc, error)) {
        // ReadJson's line already begins with the file, so it is taken as it is and not passed to
        // Fail.
        ctx.error = error;
        return nullptr;
    }
    return LoadDocument(doc, path, ctx);
}

std::shared_ptr<Object> AssetStore::LoadText(std::string_view text, const std::string& path,
                                             LoadContext& ctx) {
    // The file name and the loader are filled in only where the caller left them empty, so a
    // caller can supply its own.
    if (ctx.file.empty()) ctx.file = root_ + "/" + path;
    if (!ctx.loadAsset)
        ctx.loadAsset = [this](const std::string& p, LoadContext& c) { return LoadTree(p, c); };
    Json doc;
    std::string error;
    if (!ParseJsonText(text, ctx.file, doc, error)) {
        ctx.error = error;
        return nullptr;
    }
    return LoadDocument(doc, path, ctx);
}

std::shared_ptr<Object> AssetStore::LoadDocument(const Json& doc, const std::string& path, LoadContext& ctx) {
    // The "objects" key alone decides for a template, even when the document has a "type" as well.
    if (doc.is_object() && doc.contains("objects")) {
        auto tpl = std::make_shared<Template>();
        tpl->assetPath = path;
        tpl->SetName(path);
        if (!BuildTemplate(doc, *tpl, ctx)) return nullptr;
        if (tpl->roots.empty()) {
            ctx.Fail("a template needs at least one object");
            return nullptr;
        }
        return tpl;
    }
    // The order matters: indexing a const document by a key it does not hold is undefined, so
    // contains comes first.
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
        ctx.Expected("a data asset with a \"type\" name, or an object file with \"objects\"", doc);
        return nullptr;
    }
    const std::string typeName = doc.at("type").get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    // A registered type of another kind is refused with the same words as an unknown name. The
    // unchecked cast to DataAsset below rests on this test.
    if (type == nullptr || type->kind != TypeKind::DataAsset || !type->create) {
        LoadContext::Scope scope(ctx, "type");
        ctx.Fail("unknown data asset type \"" + typeName + "\"");
        return nullptr;
    }
    auto asset = type->create();
    static_cast<DataAsset&>(*asset).assetPath = path;
    asset->SetName(path);
#ifndef __EMSCRIPTEN__
    asset->SetProvenance(RecordProvenance(path, "", doc, {"type"}));
#endif
    // "type" chose the class and is not a field of it, so it has to be skipped: ReadFields treats
    // unknown keys as errors.
    if (!ReadFields(*asset, doc, ctx, {"type"})) return nullptr;
    return asset;
}

std::shared_ptr<Template> AssetStore::LoadSceneData(const std::string& path, std::string& error) {
    LoadContext ctx;
    // Load and not LoadTree, because a scene may have many roots. The caller gets the cached
    // template itself, not a copy.
    auto asset = Load(path, ctx);
    if (!asset) {
        error = ctx.error;
        return nullptr;
    }
    auto scene = As<Template>(asset.get()) ? std::static_pointer_cast<Template>(asset) : nullptr;
    if (!scene) error = root_ + "/" + path + ": is not a scene";
    return scene;
}

// "player" stands for resources/player.json. The pointer returned belongs to the cached template,
// so it is not for the caller to delete.
GameObject* Resources::Load(const std::string& name) {
    std::string error;
    const std::string path = AssetStore::CheckPath("resources/" + name + ".json", error);
    if (path.empty()) {
        Log::Error(error);
        return nullptr;
    }
    // Opening the file first tells a missing resource, which returns quietly, from one that exists
    // but fails to load, which is logged.
    std::FILE* probe = std::fopen((AssetStore::Get().Root() + "/" + path).c_str(), "rb");
    if (probe == nullptr) return nullptr;
    std::fclose(probe);
    LoadContext ctx;
    auto asset = AssetStore::Get().Load(path, ctx);
    auto* tpl = As<Template>(asset.get());
    if (!tpl || !CheckTemplateRoot(asset, ctx)) {
        if (ctx.Failed()) Log::Error(ctx.error);
        return nullptr;
    }
    return tpl->Root();
}

// Stops at the first bad key. Fields read before it keep their new values, so after a failure the
// object is half filled.
bool ReadFieldValues(Object& object, const Json& fields, LoadContext& ctx,
                     const std::vector<std::string>& skipKeys) {
    const TypeInfo& type = object.GetType();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (std::find(skipKeys.begin(), skipKeys.end(), it.key()) != skipKeys.end()) continue;
        // Entered before the field is looked up, so that an unknown key's error points at the key
        // too.
        LoadContext::Scope scope(ctx, it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (f == nullptr) return ctx.Fail("unknown field \"" + it.key() + "\" of " + type.name);
        if (!ReadField(*f, object, it.value(), ctx)) return false;
    }
    return true;
}

bool CheckReadObject(const Object& object, const Json& given, LoadContext& ctx) {
    // Required references first: the type's own checks may follow them.
    if (!CheckRequiredFields(object, given, ctx)) return false;
    // Runs from the object's own type up through its bases and stops at the first check that
    // fails; a type without a check is passed over.
    for (const TypeInfo* t = &object.GetType(); t; t = t->base)
        if (t->validate && !t->validate(object, ctx)) return false;
    return true;
}

bool ReadFields(Object& object, const Json& fields, LoadContext& ctx,
                const std::vector<std::string>& skipKeys) {
    // The checks run only when every value was read, so they do not judge a half filled object.
    return ReadFieldValues(object, fields, ctx, skipKeys) && CheckReadObject(object, fields, ctx);
}

Json WriteFields(const Object& object) {
    // An ordered object, so the keys come out in the order ForEachField visits the fields.
    Json out = Json::object();
    object.GetType().ForEachField([&](const FieldInfo& f) { out[f.name] = WriteField(f, object); });
    return out;
}

} // namespace engine
