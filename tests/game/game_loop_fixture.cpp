/*
 * Drives the game loop for tests, from a loaded scene through simulated touches to the events the
 * game raises. Booting loads a scene and runs frames until four cards are in the strip; the lookup
 * helpers then turn cards and model slots into screen points, and the touch helpers play those
 * points back a frame at a time. Results gather in the report list and finish count, which tests
 * read or reset between rounds.
 */
#include "game_loop_fixture.h"

#include "testkit/game/game_fixture.h"

#include "platform/assets/asset_store.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time/time.h"

#include <fstream>

using namespace engine;
using Orvel::Core::Runtime::EventManager::EventManager;

namespace looptest {

GameLoop::GameLoop() {
    UseTempAssets();
    PlayerPrefs::Open("");
    EventManager::Instance()->AddListener(
        EventManager::EventDelegate<MatchSuccessEvent>::Bind<&GameLoop::OnMatch>(this));
    EventManager::Instance()->AddListener(
        EventManager::EventDelegate<FinishGameEvent>::Bind<&GameLoop::OnFinish>(this));
}

GameLoop::~GameLoop() {
    // The delegates hold this fixture's address, so they have to be removed before it is
    // destroyed; the shared event manager would otherwise call into a dead object.
    EventManager::Instance()->RemoveListener(
        EventManager::EventDelegate<MatchSuccessEvent>::Bind<&GameLoop::OnMatch>(this));
    EventManager::Instance()->RemoveListener(
        EventManager::EventDelegate<FinishGameEvent>::Bind<&GameLoop::OnFinish>(this));
}

void GameLoop::OnMatch(const MatchSuccessEvent& e) {
    reports.push_back({e.Type, e.IsSuccess, Time::FrameCount()});
}
void GameLoop::OnFinish(const FinishGameEvent&) { ++finishes; }

void GameLoop::Boot(int levelCount) {
    testkit::WriteGameFixture(TempDir(), levelCount, "scenes/loop.json");
    ASSERT_TRUE(world->LoadScene("scenes/loop.json")) << world->LastLoadError();
    // The level loads at the ends of three frames after the controller's first one.
    Frames(6);
    ASSERT_EQ(Cards().size(), 4u) << log.All();
}

void GameLoop::BootShipped(int levelNumber) {
    AssetStore::Get().SetRoot(testkit::SourceDir() + "/assets");
    AssetStore::Get().Clear();
    // Stored before the scene loads, because the game manager already has the saved level in
    // memory before the first frame.
    PlayerPrefs::SetInt("g_l", levelNumber);
    ASSERT_TRUE(world->LoadScene("scenes/main.json")) << world->LastLoadError();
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
    // Types count from 1 and the slot tables from 0, so Insert3 reads entry 2.
    const int i = static_cast<int>(type) - 1;
    const glm::vec3 point = level()->item->GetTransform()->TransformPoint(
        {testkit::FIXTURE_SLOT_X[i], testkit::FIXTURE_SLOT_Y[i], 0});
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
    // Going from x 100 to 300, the moves land on 120, 140 and so on, the tenth on 300 itself. With
    // the press and the lift a drag takes 12 frames.
    for (int i = 1; i <= 10; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / 10.0f), finger);
    Lift(to, finger);
}

void GameLoop::WinLevel() {
    for (ObjectType type :
         {ObjectType::Insert1, ObjectType::Insert2, ObjectType::Insert3, ObjectType::Insert4}) {
        // Looked up anew each round, since accepted cards leave the strip until one remains.
        ItemInfoUI* card = CardOfType(type);
        ASSERT_NE(card, nullptr);
        // Wait for the strip to come to rest so the card is where it shows.
        Frames(20);
        Drag(card, SlotScreen(type));
        // Gives the drop time to be reported before the next press.
        Frames(16);
    }
}

} // namespace looptest
