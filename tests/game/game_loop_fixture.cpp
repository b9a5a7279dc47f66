#include "game_loop_fixture.h"

#include "platform/time/time.h"

#include <fstream>

using namespace engine;
using Orvel::Core::Runtime::EventManager::EventManager;

namespace looptest {
namespace {

// A 1 x 1 white PNG.
const unsigned char PNG[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                             0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                             0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                             0x9c, 0x63, 0xf8, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x09, 0xfb, 0x03, 0xfd, 0xe3, 0x55,
                             0xf2, 0x9c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

const char* TYPES[] = {"Insert1", "Insert2", "Insert3", "Insert4"};
// Slot places in the model (local to its root at (0, 1, 0)).
const float SLOT_X[] = {-1, 1, -1, 1};
const float SLOT_Y[] = {1, 1, -1, -1};

std::string Piece(int i) {
    // Pieces 1 and 3 glide whole (the first child carries the sensor); 2 and 4 send only their
    // visible first child.
    const std::string type = TYPES[i];
    const std::string probe = R"({ "id": "probe", "name": "Probe", "parent": "root", "components": [
        { "type": "Sensor", "raycastType": "LineCast", "raycastLength": 2, "hitMask": [6] } ] })";
    const std::string visual = R"({ "id": "visual", "name": "Visual", "parent": "root" })";
    const bool whole = i % 2 == 0;
    return R"({ "objects": [ { "id": "root", "name": "Piece)" + type + R"(", "position": [0, 0, -1],
        "components": [ { "type": "ItemDrag", "fields": { "type": ")" + type + R"(" }, "sensor": { "ref": "probe" } } ] },
        )" + (whole ? probe + ", " + visual : visual + ", " + probe) + " ] }";
}

} // namespace

GameLoop::GameLoop() {
    UseTempAssets();
    PlayerPrefs::Open("");
    for (int i = 0; i < 4; ++i) {
        std::ofstream(TempDir() + "/card" + std::to_string(i + 1) + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(PNG), sizeof(PNG));
        WriteFile("templates/piece" + std::to_string(i + 1) + ".json", Piece(i));
    }
    std::string slots;
    for (int i = 0; i < 4; ++i)
        slots += R"(, { "id": "slot)" + std::to_string(i) + R"(", "name": "Slot)" + TYPES[i] +
                 R"(", "parent": "model", "layer": 6, "position": [)" + std::to_string(SLOT_X[i]) + ", " +
                 std::to_string(SLOT_Y[i]) + R"(, 0], "components": [
                 { "type": "BoxCollider", "size": [0.9, 0.9, 0.2] },
                 { "type": "ItemObjectInfo", "fields": { "type": ")" + TYPES[i] + R"(" }, "meshRenderer": { "ref": "marker)" +
                 std::to_string(i) + R"(" } } ] },
                 { "id": "marker)" + std::to_string(i) + R"(", "name": "Marker", "parent": "slot)" + std::to_string(i) + R"(" })";
    WriteFile("templates/model.json", R"({ "objects": [ { "id": "model", "name": "Model", "position": [0, 1, 0] })" +
                                          slots + " ] }");
    WriteFile("templates/animated.json", R"({ "objects": [ { "id": "a", "name": "Animated", "position": [0, 3, 0],
        "components": [ { "type": "Animator" }, { "type": "ItemController", "animator": { "ref": "a" } } ] } ] })");
    WriteFile("templates/pencil.json", R"({ "objects": [ { "name": "Pencil", "components": [ { "type": "Pencil", "speed": 5 } ] } ] })");
    WriteFile("levels/objects.json", R"({ "type": "ObjectData", "spriteDict": {
        "Insert1": { "asset": "card1.png" }, "Insert2": { "asset": "card2.png" },
        "Insert3": { "asset": "card3.png" }, "Insert4": { "asset": "card4.png" } },
      "sceneNodeDict": {
        "Insert1": { "asset": "templates/piece1.json" }, "Insert2": { "asset": "templates/piece2.json" },
        "Insert3": { "asset": "templates/piece3.json" }, "Insert4": { "asset": "templates/piece4.json" } } })");
    WriteFile("levels/level.json", R"({ "type": "LevelData", "item": { "asset": "templates/model.json" },
        "itemAnimtion": { "asset": "templates/animated.json" }, "objectData": { "asset": "levels/objects.json" } })");
    WriteFile("templates/card.json", R"({ "objects": [
        { "id": "card", "name": "Card", "components": [
            { "type": "RectTransform", "sizeDelta": [200, 200] },
            { "type": "Image" },
            { "type": "ItemInfoUI", "img": { "ref": "pic" }, "itemRaycast": { "ref": "card" } },
            { "type": "PointerEvents", "onPointerDown": [ { "target": { "ref": "card" }, "method": "PointerDown" } ] } ] },
        { "id": "pic", "name": "Picture", "parent": "card", "components": [
            { "type": "RectTransform", "sizeDelta": [160, 160] }, { "type": "Image", "raycastTarget": false } ] } ] })");
    EventManager::Instance()->AddListener(EventManager::EventDelegate<MatchSuccessEvent>(this, &GameLoop::OnMatch));
    EventManager::Instance()->AddListener(EventManager::EventDelegate<FinishGameEvent>(this, &GameLoop::OnFinish));
}

GameLoop::~GameLoop() {
    EventManager::Instance()->RemoveListener(EventManager::EventDelegate<MatchSuccessEvent>(this, &GameLoop::OnMatch));
    EventManager::Instance()->RemoveListener(EventManager::EventDelegate<FinishGameEvent>(this, &GameLoop::OnFinish));
}

void GameLoop::OnMatch(const MatchSuccessEvent& e) { reports.push_back({e.Type, e.IsSuccess, Time::FrameCount()}); }
void GameLoop::OnFinish(const FinishGameEvent&) { ++finishes; }

void GameLoop::Boot(int levelCount) {
    std::string levels;
    for (int i = 0; i < levelCount; ++i) levels += std::string(i ? ", " : "") + R"({ "asset": "levels/level.json" })";
    WriteFile("data/game.json", R"({ "type": "GameData", "levelDatas": [ )" + levels + " ] }");
    WriteFile("scenes/loop.json", R"({ "objects": [
        { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "type": "Camera", "orthographicSize": 5 } ] },
        { "id": "gm", "name": "GameManager", "components": [ { "type": "GameManager", "gameData": { "asset": "data/game.json" } } ] },
        { "id": "gc", "name": "GameController", "components": [
            { "type": "GameController", "inputController": { "ref": "gc" }, "levelController": { "ref": "gc" } },
            { "type": "InputController" },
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
    ASSERT_TRUE(world->LoadScene("scenes/loop.json")) << world->LastLoadError();
    // The level loads at the ends of three frames after the controller's first one.
    Frames(6);
    ASSERT_EQ(Cards().size(), 4u) << log.All();
}

std::vector<ItemInfoUI*> GameLoop::Cards() const {
    std::vector<ItemInfoUI*> out;
    for (GameObject* panel : UIMainManager::Instance()->bottomPannel->sss->Panels())
        out.push_back(panel->GetComponent<ItemInfoUI>());
    return out;
}

ItemInfoUI* GameLoop::CardOfType(ObjectType type) const {
    for (ItemInfoUI* c : Cards())
        if (c->objectType == type) return c;
    return nullptr;
}

glm::vec2 GameLoop::ScreenOf(const ItemInfoUI* card) const {
    auto corners = card->GetGameObject()->GetComponent<RectTransform>()->GetWorldCorners();
    return glm::vec2((corners[0] + corners[2]) / 2.0f);
}

glm::vec2 GameLoop::SlotScreen(ObjectType type) const {
    const int i = static_cast<int>(type) - 1;
    const glm::vec3 point = level()->item->GetTransform()->TransformPoint({SLOT_X[i], SLOT_Y[i], 0});
    return glm::vec2(Camera::Main()->WorldToScreenPoint(point));
}

void GameLoop::Press(glm::vec2 at, int finger) {
    Touch::Get().Down(finger, at);
    Frames(1);
}

void GameLoop::MoveTo(glm::vec2 to, int finger) {
    Touch::Get().Move(finger, to);
    Frames(1);
}

void GameLoop::Lift(glm::vec2 at, int finger) {
    Touch::Get().Up(finger, at);
    Frames(1);
}

void GameLoop::Drag(ItemInfoUI* card, glm::vec2 to, int finger) {
    const glm::vec2 from = ScreenOf(card);
    Press(from, finger);
    for (int i = 1; i <= 10; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / 10.0f), finger);
    Lift(to, finger);
}

void GameLoop::WinLevel() {
    for (ObjectType type : {ObjectType::Insert1, ObjectType::Insert2, ObjectType::Insert3, ObjectType::Insert4}) {
        ItemInfoUI* card = CardOfType(type);
        ASSERT_NE(card, nullptr);
        // Wait for the strip to come to rest so the card is where it shows.
        Frames(20);
        Drag(card, SlotScreen(type));
        Frames(16);
    }
}

} // namespace looptest
