/*
 * Builds a complete asset folder out of JSON text and one tiny picture, without loading any of it.
 * The files refer to each other by path: the scene names the game data, the game data lists one
 * shared level as often as asked, and the level names the model, the animated object and the
 * dictionaries of pictures and pieces. Inside a file, objects refer to each other by id. Slots,
 * pieces and dictionary entries all carry the same four type names, so a renamed path, id or type
 * has to change in each place that mentions it.
 */
#include "testkit/game/game_fixture.h"
#include "game/play/pencil.h"

#include <filesystem>
#include <fstream>

namespace testkit {
namespace {

// A 1 x 1 white PNG.
const unsigned char PNG[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                             0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                             0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
                             0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xff, 0xff, 0xff,
                             0x7f, 0x00, 0x09, 0xfb, 0x03, 0xfd, 0xe3, 0x55, 0xf2, 0x9c, 0x00, 0x00,
                             0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The index into this array is shared by pieces, slots and cards, but file names count from 1 and
// ids from 0. Index 0, for example, is "Insert1", found in piece1.json and card1.png, and in the
// objects slot0 and marker0.
const char* TYPES[] = {"Insert1", "Insert2", "Insert3", "Insert4"};
// Kept as text because it is pasted straight into a JSON position, with the z of 0 added there.
// The values must agree with FIXTURE_SLOT_X and FIXTURE_SLOT_Y in the header: index 2 is "-1, -1"
// here and -1 and -1 there.
const char* SLOT_XY[] = {"-1, 1", "1, 1", "-1, -1", "1, -1"};

// Makes the parent folders first, since opening a stream does not create them. An existing file is
// replaced, and the temporary stream is closed at the end of its statement, so the text is on disk
// when this returns.
void Write(const std::string& dir, const std::string& relative, const std::string& text) {
    const auto path = std::filesystem::path(dir) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The index must be 0 to 3, as it goes unchecked into TYPES. Both shapes hold the same two
// children and differ only in their order; the sensor is found by its id "probe", so it works from
// either place. The probe's hitMask of 6 is the layer the model's slots are given below.
std::string Piece(int i) {
    // Pieces 1 and 3 glide whole (the first child carries the sensor); 2 and 4 send only their
    // visible first child.
    const std::string probe = R"({ "id": "probe", "name": "Probe", "parent": "root", "components": [
        { "type": "Sensor", "raycastType": "LineCast", "raycastLength": 2, "hitMask": [6] } ] })";
    const std::string visual = R"({ "id": "visual", "name": "Visual", "parent": "root" })";
    // The type name is spliced in twice, once for the object's name and once for the drag
    // component. For index 1 that gives "PieceInsert2" and "Insert2", with the visual child ahead
    // of the probe.
    return R"({ "objects": [ { "id": "root", "name": "Piece)" + std::string(TYPES[i]) +
           R"(", "position": [0, 0, -1],
        "components": [ { "type": "ItemDrag", "fields": { "type": ")" +
           TYPES[i] +
           R"(" }, "sensor": { "ref": "probe" } } ] },
        )" +
           (i % 2 == 0 ? probe + ", " + visual : visual + ", " + probe) + " ] }";
}

} // namespace

// The files may be written in any order, because their links are only text until something loads
// the folder. With `levels` at 0 the game data gets an empty level list, which is still valid
// JSON.
void WriteGameFixture(const std::string& dir, int levels, const std::string& scene) {
    for (int i = 0; i < 4; ++i) {
        const auto png = std::filesystem::path(dir) / ("card" + std::to_string(i + 1) + ".png");
        std::filesystem::create_directories(png.parent_path());
        // The picture is written here and not through Write, which opens its stream in text mode.
        // The bytes include zeros, so the length has to come from sizeof and not from a string
        // function.
        std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(PNG), sizeof(PNG));
        Write(dir, "templates/piece" + std::to_string(i + 1) + ".json", Piece(i));
    }
    std::string slots;
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        // Each round adds a slot and its marker child, starting with a comma because the model's
        // root object always comes first in the list. Round 0 gives slot0, named "SlotInsert1", at
        // (-1, 1, 0), whose meshRenderer refers to marker0.
        slots += R"(, { "id": "slot)" + n + R"(", "name": "Slot)" + TYPES[i] +
                 R"(", "parent": "model", "layer": 6, "position": [)" + SLOT_XY[i] + R"(, 0], "components": [
                 { "type": "BoxCollider", "size": [0.9, 0.9, 0.2] },
                 { "type": "ItemObjectInfo", "fields": { "type": ")" +
                 TYPES[i] + R"(" }, "meshRenderer": { "ref": "marker)" + n + R"(" } } ] },
                 { "id": "marker)" +
                 n + R"(", "name": "Marker", "parent": "slot)" + n + R"(" })";
    }
    // The slots are children of this root, which sits at y 1, so slot0 with its local (-1, 1, 0)
    // ends up at (-1, 2, 0) in the world.
    Write(dir, "templates/model.json",
          R"({ "objects": [ { "id": "model", "name": "Model", "position": [0, 1, 0] })" + slots + " ] }");
    Write(dir, "templates/animated.json",
          R"({ "objects": [ { "id": "a", "name": "Animated", "position": [0, 3, 0],
        "components": [ { "type": "Animator" }, { "type": "ItemController", "animator": { "ref": "a" } } ] } ] })");
    // With looping off and a rate of 0, the burst at time 0 is the only source of particles. Its 5
    // particles live 0.3 s, so they are gone before the Effect's lifetime of 0.5 s is over.
    for (const char* fx : {"snap", "puff"})
        Write(dir, std::string("templates/") + fx + ".json",
              std::string(R"({ "objects": [ { "name": ")") + fx + R"(", "components": [
            { "type": "ParticleSystem", "looping": false, "duration": 0.2, "startLifetime": 0.3,
              "rateOverTime": 0, "bursts": [ { "time": 0, "count": 5 } ] },
            { "type": "Effect", "lifetime": 0.5 } ] } ] })");
    Write(dir, "templates/pencil.json",
          R"({ "objects": [ { "name": "Pencil", "components": [ { "type": "Pencil", "speed": 5 } ] } ] })");
    // Both dictionaries need an entry for each of the four types, and their paths must match the
    // card and piece files written by the first loop.
    Write(dir, "levels/objects.json", R"({ "type": "ObjectData", "spriteDict": {
        "Insert1": { "asset": "card1.png" }, "Insert2": { "asset": "card2.png" },
        "Insert3": { "asset": "card3.png" }, "Insert4": { "asset": "card4.png" } },
      "sceneNodeDict": {
        "Insert1": { "asset": "templates/piece1.json" }, "Insert2": { "asset": "templates/piece2.json" },
        "Insert3": { "asset": "templates/piece3.json" }, "Insert4": { "asset": "templates/piece4.json" } } })");
    Write(dir, "levels/level.json", R"({ "type": "LevelData", "item": { "asset": "templates/model.json" },
        "itemAnimtion": { "asset": "templates/animated.json" }, "objectData": { "asset": "levels/objects.json" } })");
    // The picture has raycastTarget off, which leaves the card's own Image as the raycast target.
    // The pointer handler and itemRaycast both refer to the card as well.
    Write(dir, "templates/card.json", R"({ "objects": [
        { "id": "card", "name": "Card", "components": [
            { "type": "RectTransform", "sizeDelta": [200, 200] },
            { "type": "Image" },
            { "type": "ItemInfoUI", "img": { "ref": "pic" }, "itemRaycast": { "ref": "card" } },
            { "type": "PointerEvents", "onPointerDown": [ { "target": { "ref": "card" }, "method": "PointerDown" } ] } ] },
        { "id": "pic", "name": "Picture", "parent": "card", "components": [
            { "type": "RectTransform", "sizeDelta": [160, 160] }, { "type": "Image", "raycastTarget": false } ] } ] })");
    std::string list;
    // Joins the entries with commas and puts none before the first: 2 levels give two equal
    // entries that name the same file.
    for (int i = 0; i < levels; ++i)
        list += std::string(i ? ", " : "") + R"({ "asset": "levels/level.json" })";
    Write(dir, "data/game.json", R"({ "type": "GameData", "levelDatas": [ )" + list + " ] }");
    // References may point forward: "gc" names "spawner" and "fireworks", which come later in the
    // list. The "gc" object carries several components that refer to one another through its own
    // id. The snap and refuse handlers therefore name DropFeedback as the component they want,
    // while the finger handlers give just a method.
    Write(dir, scene, R"({ "objects": [
        { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "type": "Camera", "orthographicSize": 5 } ] },
        { "id": "gm", "name": "GameManager", "components": [ { "type": "GameManager", "gameData": { "asset": "data/game.json" } } ] },
        { "id": "gc", "name": "GameController", "components": [
            { "type": "GameController", "inputController": { "ref": "gc" }, "levelController": { "ref": "gc" } },
            { "type": "InputController",
              "onSnap": [ { "target": { "ref": "gc" }, "component": "DropFeedback", "method": "OnSnap" } ],
              "onRefuse": [ { "target": { "ref": "gc" }, "component": "DropFeedback", "method": "OnRefuse" } ] },
            { "type": "DropFeedback", "inputController": { "ref": "gc" },
              "snapBurst": { "asset": "templates/snap.json" }, "refusePuff": { "asset": "templates/puff.json" } },
            { "type": "LevelController", "spawnArrow": { "ref": "spawner" }, "phaoHoa": { "ref": "fireworks" } },
            { "type": "FingerEvents",
              "onFingerDown": [ { "target": { "ref": "gc" }, "method": "OnFingerDown" } ],
              "onFingerUpdate": [ { "target": { "ref": "gc" }, "method": "OnFingerUpdate" } ],
              "onFingerUp": [ { "target": { "ref": "gc" }, "method": "OnFingerUp" } ] } ] },
        { "id": "spawner", "name": "Spawner", "components": [ { "type": "SpawnArrow",
            "spencil": { "asset": "templates/pencil.json" }, "posSpawn": { "ref": "spawner" } } ] },
        { "id": "fireworks", "name": "Fireworks" },
        { "id": "canvas", "name": "Canvas", "components": [ { "type": "Canvas" } ] },
        { "id": "ui", "name": "UI", "parent": "canvas", "components": [ { "type": "RectTransform" },
            { "type": "UIMainManager", "bottomPannel": { "ref": "bottom" }, "gameOverPanel": { "ref": "win" },
              "background": { "ref": "dim" } } ] },
        { "id": "dim", "name": "Dim", "parent": "ui", "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1] },
            { "type": "Image", "raycastTarget": false }, { "type": "PanelAnimator", "startHidden": true } ] },
        { "id": "bottom", "name": "Bottom", "parent": "ui", "components": [
            { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 300] },
            { "type": "PanelAnimator" },
            { "type": "BottomPanel", "barRect": { "ref": "bottom" }, "sss": { "ref": "strip" },
              "item": { "asset": "templates/card.json" } } ] },
        { "id": "strip", "name": "Strip", "parent": "bottom", "components": [
            { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1] }, { "type": "Image" },
            { "type": "SnapList", "content": { "ref": "content" }, "spacing": 40 } ] },
        { "id": "content", "name": "Content", "parent": "strip", "components": [ { "type": "RectTransform" } ] },
        { "id": "win", "name": "WinPanel", "parent": "ui", "components": [
            { "type": "RectTransform", "sizeDelta": [800, 900] }, { "type": "Image" },
            { "type": "PanelAnimator", "startHidden": true, "useBackground": true },
            { "type": "GameOverPanel", "winGo": { "ref": "wincontent" }, "loseGo": { "ref": "losecontent" },
              "banner": { "ref": "banner" } } ] },
        { "id": "wincontent", "name": "Win", "parent": "win" },
        { "id": "losecontent", "name": "Lose", "parent": "win" },
        { "id": "banner", "name": "Banner", "parent": "win", "components": [ { "type": "RectTransform",
            "anchoredPosition": [0, 300], "sizeDelta": [700, 160] } ] },
        { "id": "continue", "name": "Continue", "parent": "win", "components": [
            { "type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [500, 160] }, { "type": "Image" },
            { "type": "Button", "onClick": [ { "target": { "ref": "win" }, "method": "OnContinue" } ] } ] } ] })");
}

} // namespace testkit
