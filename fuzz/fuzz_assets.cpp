// One asset document from bytes, as the loader reads a file: parsed, built (what it refers
// to loads from the real asset folder), then its trees cloned and its fields written back; and
// read by the document model, which must give back the same bytes.
#include "fuzz_check.h"
#include "platform/assets/asset_store.h"
#include "platform/assets/json_document.h"
#include "platform/assets/scene_loader.h"
#include "platform/assets/template.h"
#include "platform/log/log.h"
#include "platform/object/reflect.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    engine::AssetStore::Get().SetRoot(SNAPFIT_FUZZ_ASSETS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The editor's document model reads what the loader reads and writes back its very bytes.
    engine::JsonDocument doc;
    std::string docError;
    if (doc.Parse(text, "fuzz/input.json", docError))
        FUZZ_CHECK(doc.Text() == text);
    else
        FUZZ_CHECK(docError.find('\n') == std::string::npos &&
                   docError.find("input.json") != std::string::npos);
    engine::LoadContext ctx;
    auto asset = engine::AssetStore::Get().LoadText(text, "fuzz/input.json", ctx);
    if (!asset) {
        // Refused: with one printable line that names the file.
        FUZZ_CHECK(ctx.Failed());
        FUZZ_CHECK(ctx.error.find('\n') == std::string::npos);
        FUZZ_CHECK(ctx.error.find("input.json") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(!ctx.Failed());
    if (auto* tpl = engine::As<engine::Template>(asset.get())) {
        FUZZ_CHECK(!tpl->roots.empty());
        std::vector<const engine::GameObject*> roots(tpl->roots.begin(), tpl->roots.end());
        engine::Template copy;
        engine::CloneContext map;
        auto clones = engine::CloneTrees(
            roots, [&](const std::string& n) { return copy.NewObject(n); }, map);
        FUZZ_CHECK(clones.size() >= roots.size());
        for (engine::GameObject* go : clones)
            for (auto& c : go->Components()) (void)engine::WriteFields(*c);
    } else {
        (void)engine::WriteFields(*asset);
    }
    return 0;
}
