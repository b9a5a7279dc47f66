// Every character the game draws is one its fonts hold: the texts of the asset files and the
// texts the code makes as the game plays (the level's number, the debug view), checked against
// the font's table (which the browser's fonts are cut down to) and against the fonts this
// program loads. The browser's own fonts are checked as its page loads them (web/browser_test.py).
#include "app/run.h"
#include "platform/object/game_object.h"
#include "platform/render/font.h"
#include "platform/render/font_characters.h"
#include "platform/ui/gui.h"
#include "platform/ui/text.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// Each text drawn, with where it came from (the first place it was seen).
using Texts = std::map<std::string, std::string>;

/// The texts of every label in the asset files: each Text component's `text`.
void AddAssetTexts(const fs::path& assets, Texts& out) {
    for (const auto& entry : fs::recursive_directory_iterator(assets)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << entry.path();
        if (!doc.is_object() || !doc.contains("objects")) continue; // a data asset: no labels
        for (const auto& object : doc["objects"])
            for (const auto& component : object.value("components", nlohmann::json::array()))
                if (component.value("type", "") == "Text" && component.contains("text"))
                    out.emplace(component["text"].get<std::string>(),
                                fs::relative(entry.path(), assets).string());
    }
}

/// The texts on screen while the real game plays every level to its win panel with the debug
/// view on: labels as the code sets them, and the debug view's own.
void AddPlayedTexts(const fs::path& assets, Texts& out) {
    testkit::LogCapture log;
    snapfit::Options options;
    options.headless = true;
    options.debug = true;
    options.assetsDir = assets.string();
    // The levels' numbers past this one hold every digit.
    options.level = 123'456'788;
    options.autoplay = 4;
    snapfit::Run run(options);
    ASSERT_TRUE(run.Start());
    for (int frame = 0; run.Step(); ++frame) {
        ASSERT_LT(frame, 4 * 3600) << "the autoplay did not end";
        for (const auto& object : engine::World::Current().Objects())
            for (const engine::Text* text : object->GetComponents<engine::Text>())
                out.emplace(text->GetText(), "the label " + object->GetName() + " as played");
        for (const engine::GuiLabel& label : engine::Gui::Labels()) out.emplace(label.text, "the debug view");
    }
    EXPECT_EQ(run.Finish(), 0) << "every level won";
}

TEST(Glyphs, EveryTextTheGameDrawsIsInItsFonts) {
    const fs::path assets = fs::path(testkit::SourceDir()) / "assets";
    Texts texts;
    AddAssetTexts(assets, texts);
    AddPlayedTexts(assets, texts);
    // The gathering found what it is for: the banner, a button, the level's number, the debug view.
    for (const char* seen : {"\u2605 \u2605 \u2605", "Continue", "Level 123456789", "Level 123456790"})
        EXPECT_EQ(texts.count(seen), 1u) << seen;
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const auto& t) { return t.first.rfind("draw calls ", 0) == 0; }));

    std::vector<engine::Font> fonts(2);
    const std::string names[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    for (size_t i = 0; i < fonts.size(); ++i) {
        std::string error;
        ASSERT_TRUE(fonts[i].Load(std::string(SNAPFIT_SYSTEM_FONTS) + "/" + names[i], 64, error)) << error;
        EXPECT_EQ(engine::CodePoints(fonts[i].Lacking()), "") << names[i];
    }
    for (const auto& [text, from] : texts)
        for (const char32_t c : engine::DecodeUtf8(text)) {
            if (c == U'\n') continue;
            const std::string what =
                engine::CodePoints(std::u32string(1, c)) + " of '" + text + "' (" + from + ")";
            EXPECT_TRUE(engine::FontDraws(c)) << what << ": not in FONT_CHARACTERS, so drawn as '?'";
            for (size_t i = 0; i < fonts.size(); ++i)
                EXPECT_TRUE(fonts[i].Holds(c)) << what << " in " << names[i];
        }
}

} // namespace
