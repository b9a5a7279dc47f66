#include "platform/assets/asset_store.h"

#include "platform/assets/png_text.h"
#include "platform/assets/scene_loader.h"
#include "platform/assets/template.h"
#include "platform/audio/audio_clip.h"
#include "platform/log/log.h"
#include "platform/object/reflect.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stb_image.h>

namespace engine {

AssetStore& AssetStore::Get() {
    static AssetStore store;
    return store;
}

void AssetStore::SetRoot(std::string root) {
    if (root != root_) Clear();
    root_ = std::move(root);
}

void AssetStore::Clear() { cache_.clear(); }

std::string AssetStore::CheckPath(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "empty asset path";
        return {};
    }
    if (path.front() == '/') {
        error = "asset path \"" + path + "\" must be relative to the asset folder";
        return {};
    }
    for (char ch : path) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                           ch == '_' || ch == '-' || ch == '.' || ch == '/' || ch == ' ';
        if (!plain) {
            error = "asset path \"" + path + "\" holds a character that is not allowed";
            return {};
        }
    }
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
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

bool AssetStore::ReadJson(const std::string& path, Json& out, std::string& error) const {
    const std::string full = root_ + "/" + path;
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        error = full + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        out = Json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's own text carries the byte offset.
        std::string what = e.what();
        const auto pos = what.find("parse error");
        error = full + ": not valid JSON: " + (pos == std::string::npos ? what : what.substr(pos));
        return false;
    }
    return true;
}

namespace {
// A fault of the reference itself (a bad path, a missing file) belongs to the file and JSON
// path that hold the reference; an asset asked for by name from code has neither.
void FailReference(LoadContext& ctx, const std::string& full, const std::string& message) {
    if (!ctx.file.empty())
        ctx.Fail(message);
    else if (!ctx.Failed())
        ctx.error = full + ": " + message;
}
} // namespace

std::shared_ptr<Object> AssetStore::Load(const std::string& rawPath, LoadContext& ctx) {
    std::string error;
    const std::string path = CheckPath(rawPath, error);
    if (path.empty()) {
        FailReference(ctx, root_ + "/" + rawPath, error);
        return nullptr;
    }
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    if (std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
        FailReference(ctx, root_ + "/" + path, "asset \"" + path + "\" refers back to itself");
        return nullptr;
    }
    std::error_code ec;
    if (!std::filesystem::exists(root_ + "/" + path, ec)) {
        FailReference(ctx, root_ + "/" + path, "expected an asset file, but \"" + path + "\" does not exist");
        return nullptr;
    }
    loading_.push_back(path);
    LoadContext inner;
    inner.file = root_ + "/" + path;
    inner.loadAsset = ctx.loadAsset;
    auto asset = LoadUncached(path, inner);
    loading_.pop_back();
    if (!asset) {
        // The inner error names the file that holds the bad value; the way there follows.
        if (!ctx.Failed()) {
            ctx.error = inner.error;
            if (!ctx.file.empty())
                ctx.error +=
                    " (reached from " + ctx.file + " at " + (ctx.path.empty() ? "/" : ctx.path) + ")";
        }
        return nullptr;
    }
    cache_[path] = asset;
    return asset;
}

std::shared_ptr<Object> AssetStore::LoadUncached(const std::string& path, LoadContext& ctx) {
    ctx.loadAsset = [this](const std::string& p, LoadContext& c) { return Load(p, c); };
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    if (ext == ".png") {
        auto sprite = std::make_shared<Sprite>();
        sprite->assetPath = path;
        sprite->SetName(path);
        int comp = 0;
        if (!stbi_info((root_ + "/" + path).c_str(), &sprite->width, &sprite->height, &comp)) {
            ctx.Fail("cannot be read as a PNG picture");
            return nullptr;
        }
        sprite->rect = {0, 0, static_cast<float>(sprite->width), static_cast<float>(sprite->height)};
        sprite->pivot = sprite->rect.Center();
        // A picture cut short keeps the centre: its pixels are reported when they are decoded.
        PngText text;
        std::string unread;
        static_cast<void>(ReadPngText(root_ + "/" + path, text, unread));
        for (const auto& [key, value] : text) {
            if (key != Sprite::PIVOT_KEY) continue;
            std::istringstream in(value);
            glm::vec2 p{0.0f};
            std::string rest;
            if (!(in >> p.x >> p.y) || (in >> rest) || !std::isfinite(p.x) || !std::isfinite(p.y)) {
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
        return clip;
    }
    if (ext != ".json") {
        ctx.Fail("unknown kind of asset (expected .json, .png, .ogg or .wav)");
        return nullptr;
    }
    Json doc;
    std::string error;
    if (!ReadJson(path, doc, error)) {
        ctx.error = error;
        return nullptr;
    }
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
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
        ctx.Expected("a data asset with a \"type\" name, or an object file with \"objects\"", doc);
        return nullptr;
    }
    const std::string typeName = doc["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (type == nullptr || type->kind != TypeKind::DataAsset || !type->create) {
        LoadContext::Scope scope(ctx, "type");
        ctx.Fail("unknown data asset type \"" + typeName + "\"");
        return nullptr;
    }
    auto asset = type->create();
    static_cast<DataAsset&>(*asset).assetPath = path;
    asset->SetName(path);
    if (!ReadFields(*asset, doc, ctx, {"type"})) return nullptr;
    return asset;
}

std::shared_ptr<Template> AssetStore::LoadSceneData(const std::string& path, std::string& error) {
    LoadContext ctx;
    auto asset = Load(path, ctx);
    if (!asset) {
        error = ctx.error;
        return nullptr;
    }
    auto scene = std::dynamic_pointer_cast<Template>(asset);
    if (!scene) error = root_ + "/" + path + ": is not a scene";
    return scene;
}

GameObject* Resources::Load(const std::string& name) {
    std::string error;
    const std::string path = AssetStore::CheckPath("resources/" + name + ".json", error);
    if (path.empty()) {
        Log::Error(error);
        return nullptr;
    }
    std::ifstream probe(AssetStore::Get().Root() + "/" + path);
    if (!probe) return nullptr;
    LoadContext ctx;
    auto tpl = std::dynamic_pointer_cast<Template>(AssetStore::Get().Load(path, ctx));
    if (!tpl) {
        if (ctx.Failed()) Log::Error(ctx.error);
        return nullptr;
    }
    return tpl->Root();
}

bool ReadFields(Object& object, const Json& fields, LoadContext& ctx,
                const std::vector<std::string>& skipKeys) {
    const TypeInfo& type = object.GetType();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (std::find(skipKeys.begin(), skipKeys.end(), it.key()) != skipKeys.end()) continue;
        LoadContext::Scope scope(ctx, it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (f == nullptr) return ctx.Fail("unknown field \"" + it.key() + "\" of " + type.name);
        if (!f->read(object, it.value(), ctx)) return false;
    }
    for (const TypeInfo* t = &type; t; t = t->base)
        if (t->validate && !t->validate(object, ctx)) return false;
    return true;
}

Json WriteFields(const Object& object) {
    Json out = Json::object();
    object.GetType().ForEachField([&](const FieldInfo& f) { out[f.name] = f.write(object); });
    return out;
}

} // namespace engine
