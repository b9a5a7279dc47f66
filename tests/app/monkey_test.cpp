// A seeded monkey: random presses, drags and lifts of up to five fingers over the whole game
// (cards, the kept last card during the win, continue while a piece is held, touches off the
// screen), with the game's invariants checked after every frame, and then the autoplay taking
// over from wherever the monkey left the game and winning.
//
// Odd seeds play a small test game of two levels, even seeds the real game's levels.
// SNAPFIT_MONKEY_FRAMES sets the frames per seed (default 100,000); SNAPFIT_MONKEY_SEEDS the
// number of seeds (default 2, from seed 1).

#include "app/autoplay.h"
#include "app/game_watch.h"
#include "app/touch_feed.h"
#include "game/flow/game_controller.h"
#include "game/flow/game_manager.h"
#include "game/play/input_controller.h"
#include "game/play/spawn_arrow.h"
#include "game/ui/item_info_ui.h"
#include "game/ui/ui_main_manager.h"
#include "platform/assets/asset_store.h"
#include "platform/input/touch.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time/screen.h"
#include "platform/time/time.h"
#include "testkit/engine/headless.h"
#include "testkit/game/game_fixture.h"

#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

using namespace engine;

namespace {

constexpr int FINGERS = 5;
/// Frames after a lift by which its report has come (0.25 s) with a margin.
constexpr long long REPORT_FRAMES = 17;
/// Frames a piece may be seen neither held nor in the model: its glide (at most 0.2 s) and
/// the end of the frame that destroys it.
constexpr long long LOOSE_FRAMES = 20;

long long EnvNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoll(v) : fallback;
}

LevelController* Level() {
    GameController* gc = GameController::Instance();
    return gc ? gc->levelController.Get() : nullptr;
}

/// Checks what the game reports as it happens.
struct Checker final : snapfit::WatchListener {
    std::vector<std::string> faults;
    long long cardPresses = 0, drops = 0, loads = 0, wins = 0, pencils = 0;
    int levelWins = 0, levelFinishes = 0, levelIndex = -1;
    long long lastPencil = -1000;

    /// Each kind of fault once, at its first frame.
    void Fault(const std::string& what) {
        if (kinds.insert(what).second)
            faults.push_back("frame " + std::to_string(Time::FrameCount()) + ": " + what);
    }
    std::set<std::string> kinds;
    void OnLevelLoaded(int, int index, const std::vector<snapfit::CardView>&,
                       const std::vector<snapfit::SlotView>&) override {
        ++loads;
        levelWins = levelFinishes = 0;
        levelIndex = index;
    }
    void OnCardPressed(int, ObjectType) override { ++cardPresses; }
    void OnDrop(ObjectType, ObjectType, bool) override { ++drops; }
    void OnWin(int) override {
        ++wins;
        if (++levelWins > 1) Fault("a second win on one level");
    }
    void OnFinish() override {
        if (++levelFinishes > 1) Fault("a second finish on one level");
    }
    void OnPencil() override {
        ++pencils;
        const long long now = Time::FrameCount();
        if (levelIndex != 0 || levelWins != 1) Fault("a pencil outside the first level's win");
        // One volley: one pencil every 24 frames.
        if (now - lastPencil < 23) Fault("pencils " + std::to_string(now - lastPencil) + " frames apart");
        lastPencil = now;
    }
};

class Monkey : public testkit::Headless {
protected:
    Monkey() {
        UseTempAssets();
        PlayerPrefs::Open("");
        testkit::WriteGameFixture(TempDir(), 2, "scenes/monkey.json");
    }

    void Step() {
        feed.Feed(frame);
        Frames(1);
        watch->AfterFrame();
        if (autoplay) autoplay->AfterFrame(frame);
        ++frame;
    }

    glm::vec2 Random(float margin) {
        std::uniform_real_distribution<float> x(-margin, static_cast<float>(Screen::Width()) + margin);
        std::uniform_real_distribution<float> y(-margin, static_cast<float>(Screen::Height()) + margin);
        return {x(rng), y(rng)};
    }

    /// Where a finger goes down: mostly on cards (pressable or not), on continue when the
    /// panel shows, anywhere, or off the screen.
    glm::vec2 PressPoint() {
        const auto& cards = watch->Cards();
        const int pick = std::uniform_int_distribution<int>(0, 9)(rng);
        glm::vec2 button;
        // Continue is tapped while other fingers hold what they hold.
        if (pick < 3 && watch->ContinueButton(button)) return button;
        // The strip's last card, kept after its match, is pressed all through the win.
        if (cards.size() == 1 && pick < 7) return cards[0].Center();
        if (pick < 5 && !cards.empty())
            return cards[std::uniform_int_distribution<size_t>(0, cards.size() - 1)(rng)].Center();
        if (pick < 6 && watch->ContinueButton(button)) return button;
        if (pick < 9) return Random(0);
        return Random(300); // partly off the screen
    }

    /// Where a held finger moves: towards a slot (most often the held piece's own), or
    /// anywhere (off the screen too).
    glm::vec2 MoveTarget() {
        const auto slots = watch->Slots();
        glm::vec2 button;
        if (watch->ContinueButton(button) && std::uniform_int_distribution<int>(0, 1)(rng) == 0)
            return button;
        InputController* input = GameController::Instance()->inputController.Get();
        if (input->item && std::uniform_int_distribution<int>(0, 1)(rng) == 0)
            for (const snapfit::SlotView& slot : slots)
                if (slot.type == input->item->type) return slot.screen;
        if (!slots.empty() && std::uniform_int_distribution<int>(0, 2)(rng) > 0)
            return slots[std::uniform_int_distribution<size_t>(0, slots.size() - 1)(rng)].screen;
        return Random(200);
    }

    void MonkeyFrame() {
        // The finger that pressed last frame heads for where its piece (if any) belongs.
        if (retarget >= 0) fingers[static_cast<size_t>(retarget)].target = MoveTarget();
        retarget = -1;
        std::uniform_real_distribution<float> roll(0, 1);
        for (int f = 0; f < FINGERS; ++f) {
            Finger& finger = fingers[static_cast<size_t>(f)];
            const float r = roll(rng);
            if (!finger.down) {
                // Finger 0 presses most; the others now and then, so several are often down.
                if (r < (f == 0 ? 0.08f : 0.015f)) {
                    finger.down = true;
                    finger.at = PressPoint();
                    finger.target = MoveTarget();
                    Touch::Get().Down(f, finger.at);
                    ++presses;
                    retarget = f;
                }
            } else if (r < (glm::length(finger.target - finger.at) < 4.0f ? 0.3f : 0.04f)) {
                // Mostly lifted where it was heading.
                finger.down = false;
                Touch::Get().Up(f, finger.at);
                ++lifts;
            } else if (r < 0.7f) {
                finger.at += (finger.target - finger.at) * 0.4f;
                if (roll(rng) < 0.05f) finger.target = MoveTarget();
                Touch::Get().Move(f, finger.at);
            }
        }
    }

    /// The invariants read from the game after a frame.
    void CheckFrame() {
        InputController* input = GameController::Instance()->inputController.Get();
        // Every press that took a piece ends in one drop.
        if (checker.cardPresses != checker.drops + (input->item ? 1 : 0))
            checker.Fault(std::to_string(checker.cardPresses) + " card presses, " +
                          std::to_string(checker.drops) + " drops");
        // Card ids run 0 to n-1 in strip order, types rising.
        const auto& cards = watch->Cards();
        for (size_t i = 0; i < cards.size(); ++i) {
            if (cards[i].id != static_cast<int>(i))
                checker.Fault("card " + std::to_string(i) + " has id " + std::to_string(cards[i].id));
            if (i > 0 && cards[i].type <= cards[i - 1].type) checker.Fault("card types out of order");
        }
        // No piece without its drag: held, in the model, or on its way there for a moment.
        LevelController* level = Level();
        GameObject* model = level->item.Get();
        std::set<int> seen;
        for (ItemDrag* piece : FindObjectsOfType<ItemDrag>()) {
            const int id = piece->GetInstanceID();
            Transform* root = piece->GetTransform()->Root();
            if (piece == input->item.Get() || (model && root == model->GetTransform())) continue;
            seen.insert(id);
            const long long since = loose.emplace(id, frame).first->second;
            if (frame - since == LOOSE_FRAMES)
                checker.Fault("a piece left loose for " + std::to_string(LOOSE_FRAMES) + " frames");
        }
        std::erase_if(loose, [&](const auto& entry) { return !seen.count(entry.first); });
        // The level can still be won: the matches counted, and the card types still to
        // match, make four; a match not yet reported is counted once its report has come.
        if (!model || !GameController::Instance()->TakesPresses()) return;
        std::set<ObjectType> open;
        for (GameObject* panel : UIMainManager::Instance()->bottomPannel->sss->Panels())
            if (auto* card = panel->GetComponent<ItemInfoUI>(); !card->IsMatched())
                open.insert(card->objectType);
        const int open_ = static_cast<int>(open.size());
        const int modelId = model->GetInstanceID();
        if (level->CountMatch + open_ > LevelController::MATCHES_TO_WIN)
            checker.Fault(std::to_string(level->CountMatch) + " matches and " + std::to_string(open_) +
                          " open cards");
        history.push_back({frame, modelId, open_});
        while (!history.empty() && history.front().frame + REPORT_FRAMES <= frame) {
            const Snapshot s = history.front();
            history.erase(history.begin());
            if (s.model == modelId && level->CountMatch + s.open < LevelController::MATCHES_TO_WIN)
                checker.Fault("the level can no longer be won: " + std::to_string(level->CountMatch) +
                              " matches, " + std::to_string(s.open) + " cards open " +
                              std::to_string(REPORT_FRAMES) + " frames ago");
        }
    }

    struct Finger {
        bool down = false;
        glm::vec2 at{0.0f}, target{0.0f};
    };
    struct Snapshot {
        long long frame;
        int model;
        int open;
    };

    std::mt19937 rng;
    std::array<Finger, FINGERS> fingers{};
    snapfit::TouchFeed feed;
    std::unique_ptr<snapfit::GameWatch> watch;
    std::unique_ptr<snapfit::Autoplay> autoplay;
    Checker checker;
    std::map<int, long long> loose;
    std::vector<Snapshot> history;
    long long frame = 0, presses = 0, lifts = 0;
    int retarget = -1;
};

TEST_F(Monkey, RandomTouchesKeepTheGameSoundAndWinnable) {
    const long long frames = EnvNumber("SNAPFIT_MONKEY_FRAMES", 100000);
    const long long seeds = EnvNumber("SNAPFIT_MONKEY_SEEDS", 2);
    long long totalFrames = 0, totalPresses = 0, totalCardPresses = 0, totalWins = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        world.reset();
        world = std::make_unique<World>();
        const bool real = seed % 2 == 0;
        AssetStore::Get().SetRoot(real ? testkit::SourceDir() + "/assets" : TempDir());
        ASSERT_TRUE(world->LoadScene(real ? "scenes/main.json" : "scenes/monkey.json"))
            << world->LastLoadError();
        rng.seed(seed);
        fingers = {};
        checker = Checker();
        loose.clear();
        history.clear();
        frame = presses = lifts = 0;
        watch = std::make_unique<snapfit::GameWatch>(*world);
        watch->AddListener(&checker);
        for (long long i = 0; i < frames; ++i) {
            MonkeyFrame();
            Step();
            CheckFrame();
        }
        for (int f = 0; f < FINGERS; ++f)
            if (fingers[static_cast<size_t>(f)].down) Touch::Get().Up(f, fingers[static_cast<size_t>(f)].at);
        for (int i = 0; i < 40; ++i) {
            Step();
            CheckFrame();
        }
        EXPECT_TRUE(checker.faults.empty()) << ::testing::PrintToString(checker.faults);
        EXPECT_GT(checker.wins, 0) << "the monkey won nothing: it played too little to mean much";

        // The autoplay takes over where the monkey stopped: a won level's panel is continued
        // first, so the autoplay starts on a level in play.
        autoplay = std::make_unique<snapfit::Autoplay>(2, *watch, feed, frame);
        if (Level()->CountMatch >= LevelController::MATCHES_TO_WIN) {
            glm::vec2 button;
            for (int i = 0; i < 200 && !watch->ContinueButton(button); ++i) Step();
            ASSERT_TRUE(watch->ContinueButton(button)) << "a won level shows its panel";
            for (int i = 0; i < 40; ++i) Step(); // its in-animation
            feed.Queue({frame, 0, TouchPhase::Down, button.x, button.y});
            feed.Queue({frame + 1, 0, TouchPhase::Up, button.x, button.y});
        } else {
            autoplay->OnLevelLoaded(GameManager::Instance()->PlayerProfile->GameLevel,
                                    GameManager::Instance()->gameData->GetCurrentLevel(), watch->Cards(),
                                    watch->Slots());
        }
        for (int i = 0; i < 3 * 3600 && !autoplay->Finished(); ++i) {
            Step();
            CheckFrame();
        }
        EXPECT_TRUE(autoplay->Finished() && !autoplay->Failed()) << autoplay->Reason();
        EXPECT_EQ(autoplay->LevelsWon(), 2);
        EXPECT_TRUE(checker.faults.empty()) << ::testing::PrintToString(checker.faults);
        totalFrames += frames;
        totalPresses += presses;
        totalCardPresses += checker.cardPresses;
        totalWins += checker.wins;
        autoplay.reset();
        watch.reset();
    }
    RecordProperty("frames", static_cast<int>(totalFrames));
    RecordProperty("presses", static_cast<int>(totalPresses));
    RecordProperty("card_presses", static_cast<int>(totalCardPresses));
    RecordProperty("wins", static_cast<int>(totalWins));
}

} // namespace
