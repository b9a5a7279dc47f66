// Live reload of the asset store: native only, as the browser's files never change.
#include "platform/assets/asset_store.h"

#include <filesystem>

namespace engine {

std::vector<std::string> AssetStore::Dependents(const std::string& path) const {
    std::vector<std::string> out;
    std::set<std::string> seen{path};
    std::vector<std::string> frontier{path};
    // Breadth first, so the nearest come first; only what is still loaded counts.
    for (size_t i = 0; i < frontier.size(); ++i) {
        auto it = dependents_.find(frontier[i]);
        if (it == dependents_.end()) continue;
        for (const std::string& d : it->second)
            if (cache_.count(d) != 0 && seen.insert(d).second) {
                frontier.push_back(d);
                out.push_back(d);
            }
    }
    return out;
}

bool AssetStore::Reload(const std::vector<std::string>& changed, std::vector<std::string>& reloaded,
                        std::string& error) {
    reloaded.clear();
    std::vector<std::string> order;
    std::set<std::string> seen;
    for (const std::string& path : changed)
        if (seen.insert(path).second) order.push_back(path);
    for (const std::string& path : changed)
        for (const std::string& d : Dependents(path))
            if (seen.insert(d).second) order.push_back(d);
    std::unordered_map<std::string, std::shared_ptr<Object>> before;
    for (const std::string& path : order)
        if (auto it = cache_.find(path); it != cache_.end()) {
            before.emplace(path, it->second);
            cache_.erase(it);
        }
    for (const std::string& path : order) {
        // A file that went and that nothing had loaded is nobody's loss.
        std::error_code ec;
        if (before.count(path) == 0 && !std::filesystem::exists(root_ + "/" + path, ec)) continue;
        LoadContext ctx;
        if (Load(path, ctx) != nullptr) {
            reloaded.push_back(path);
            continue;
        }
        error = ctx.error;
        for (const std::string& p : order) cache_.erase(p);
        for (auto& [p, asset] : before) cache_[p] = asset;
        reloaded.clear();
        return false;
    }
    for (auto& [p, asset] : before) retired_.push_back(asset);
    return true;
}

} // namespace engine
