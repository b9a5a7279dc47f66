// Every reference of the shipped files left out, one at a time, and every component type added
// bare: the program either refuses the files (status 2, one line naming the file) or plays
// every level to a win. Never an abort, a crash or a level that cannot be won.
#include "platform/base/json_text.h"
#include "platform/object/type_info.h"
#include "run_game.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <vector>

namespace {

using e2e::RunGame;
using e2e::RunResult;
using e2e::Slurp;
using engine::Json;

/// Where a reference sits: the keys and indices from the document's top.
using JsonPath = std::vector<Json>;

void FindReferences(const Json& v, JsonPath& at, std::vector<JsonPath>& out) {
    if (v.is_object()) {
        if (v.size() == 1 && (v.contains("ref") || v.contains("asset")) && v.begin()->is_string()) {
            out.push_back(at);
            return;
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
            at.emplace_back(it.key());
            FindReferences(it.value(), at, out);
            at.pop_back();
        }
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) {
            at.emplace_back(i);
            FindReferences(v[i], at, out);
            at.pop_back();
        }
    }
}

Json ReadAsset(const std::string& file) {
    return testkit::ParsedJson(Slurp(testkit::SourceDir() + "/assets/" + file));
}

std::vector<JsonPath> ReferencesOf(const std::string& file) {
    std::vector<JsonPath> out;
    JsonPath at;
    FindReferences(ReadAsset(file), at, out);
    return out;
}

std::string Describe(const JsonPath& path) {
    std::string s;
    for (const Json& k : path) s += "/" + (k.is_string() ? k.get<std::string>() : engine::DumpJson(k));
    return s;
}

/// The document with the value at `path` made null, or taken out (a key removed, an entry erased).
Json Without(Json doc, const JsonPath& path, bool erase) {
    Json* parent = &doc;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        parent =
            path[i].is_string() ? &(*parent)[path[i].get<std::string>()] : &(*parent)[path[i].get<size_t>()];
    const Json& last = path.back();
    if (!erase)
        (last.is_string() ? (*parent)[last.get<std::string>()] : (*parent)[last.get<size_t>()]) = nullptr;
    else if (last.is_string())
        parent->erase(last.get<std::string>());
    else
        parent->erase(last.get<size_t>());
    return doc;
}

// A run of every level by touches, with the hand overlay on at its second look and a tablet's
// screen, so that what only those follow is followed too.
constexpr const char* PLAY = "--headless --autoplay 4 --hand --hand-type 2 --size 2048x2732";

class Sweep : public ::testing::Test {
protected:
    e2e::ScratchDir scratch{"sweep"};
    std::filesystem::path assets = scratch.Dir() / "assets";
    std::string prefs = scratch.Path("prefs.json");

    void SetUp() override {
        std::filesystem::copy(testkit::SourceDir() + "/assets", assets,
                              std::filesystem::copy_options::recursive);
    }
    /// Plays the copy with `file` holding `doc`; true when it was refused or won, as it should.
    ::testing::AssertionResult RefusedOrWon(const std::string& file, const Json& doc,
                                            const std::string& what) {
        std::ofstream(assets / file, std::ios::binary | std::ios::trunc) << engine::DumpJson(doc, 2);
        const RunResult r = RunGame(std::string(PLAY) + " --prefs " + prefs + " --assets " + assets.string());
        const auto lines = std::count(r.output.begin(), r.output.end(), '\n');
        if (r.status == 0) {
            ++won;
            return ::testing::AssertionSuccess();
        }
        // The line names the file that holds the fault: the changed one, or the level that
        // the playability check finds unwinnable.
        if (r.status == 2 && lines == 1 && r.output.rfind("snapfit: " + assets.string() + "/", 0) == 0 &&
            r.output.find(": at /") != std::string::npos) {
            ++refused;
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << file << " " << what << ": status " << r.status << "\n"
                                             << r.output;
    }
    int refused = 0;
    int won = 0;
};

// Each row is one shipped file; each of its references is made null, then left out.
class ReferenceSweep : public Sweep, public ::testing::WithParamInterface<std::string> {};

TEST_P(ReferenceSweep, EachReferenceLeftOutIsRefusedOrTheGameStillWins) {
    const std::string& file = GetParam();
    const Json original = ReadAsset(file);
    const std::vector<JsonPath> refs = ReferencesOf(file);
    ASSERT_FALSE(refs.empty());
    for (const JsonPath& path : refs)
        for (bool erase : {false, true})
            EXPECT_TRUE(RefusedOrWon(file, Without(original, path, erase),
                                     Describe(path) + (erase ? " left out" : " made null")));
    std::ofstream(assets / file, std::ios::binary | std::ios::trunc)
        << Slurp(testkit::SourceDir() + "/assets/" + file);
    std::cout << file << ": " << refs.size() << " references, " << refused << " variants refused, " << won
              << " won\n";
}

std::vector<std::string> FilesWithReferences() {
    std::vector<std::string> files;
    const std::filesystem::path root = testkit::SourceDir() + "/assets";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".json") {
            const std::string file = std::filesystem::relative(entry.path(), root).string();
            if (!ReferencesOf(file).empty()) files.push_back(file);
        }
    std::sort(files.begin(), files.end());
    return files;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ReferenceSweep, ::testing::ValuesIn(FilesWithReferences()),
                         [](const auto& row) {
                             std::string name = row.param;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Each game component, added bare to the scene and to the first level's model, needs nothing
// the file does not give, or is refused.
TEST_F(Sweep, EveryComponentTypeAddedBareIsRefusedOrTheGameStillWins) {
    const std::string model = "templates/pencilbox/model.json";
    int types = 0;
    for (const engine::TypeInfo* type : engine::TypeRegistry::Get().All()) {
        if (type->kind != engine::TypeKind::Component || !type->create) continue;
        ++types;
        for (const std::string& file : {std::string("scenes/main.json"), model}) {
            Json doc = ReadAsset(file);
            const Json bare = {{"type", type->name}};
            if (file == model)
                doc["objects"].push_back(
                    {{"name", "Bare"}, {"parent", doc["objects"][0]["id"]}, {"components", {bare}}});
            else
                doc["objects"].push_back({{"name", "Bare"}, {"components", {bare}}});
            EXPECT_TRUE(RefusedOrWon(file, doc, "with a bare " + type->name));
            std::ofstream(assets / file, std::ios::binary | std::ios::trunc)
                << Slurp(testkit::SourceDir() + "/assets/" + file);
        }
    }
    EXPECT_GT(types, 50);
    std::cout << types << " component types: " << refused << " files refused, " << won << " won\n";
}

} // namespace
