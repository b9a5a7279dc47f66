// The real content: the main scene and its four levels, played through the touch layer.

#include "game/data/game_data.h"
#include "game/play/effect.h"
#include "game/play/horn.h"
#include "game/play/human.h"
#include "game/play/item_drag.h"
#include "game/play/item_object_info.h"
#include "game/play/pencil.h"
#include "game/play/penncil_child.h"
#include "game_loop_fixture.h"
#include "platform/assets/asset_store.h"
#include "platform/camera/camera.h"
#include "platform/fx/particle_system.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/mesh_renderer.h"
#include "platform/time/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/panel_animator.h"
#include "platform/ui/rect_transform.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <string>

using namespace engine;

namespace {

constexpr int LEVEL_COUNT = 4;
const ObjectType TYPES[] = {ObjectType::Insert1, ObjectType::Insert2, ObjectType::Insert3,
                            ObjectType::Insert4};

/// Pixels of 48 dp at a density.
float MinPress(float dpi) { return 48.0f * dpi / 160.0f; }

class Content : public looptest::GameLoop, public ::testing::WithParamInterface<int> {
protected:
    /// Loads the real main scene at this level number and waits until its strip is at rest.
    void BootReal(int levelNumber) {
        AssetStore::Get().SetRoot(testkit::SourceDir() + "/assets");
        AssetStore::Get().Clear();
        PlayerPrefs::SetInt("g_l", levelNumber);
        ASSERT_TRUE(world->LoadScene("scenes/main.json")) << world->LastLoadError();
        Frames(6);
        ASSERT_EQ(Cards().size(), 4u) << log.All();
        Frames(20);
    }

    ItemObjectInfo* Slot(ObjectType type) const {
        for (ItemObjectInfo* s : level()->item->GetComponentsInChildren<ItemObjectInfo>(true))
            if (s->type == type) return s;
        return nullptr;
    }

    glm::vec2 SlotPoint(ObjectType type) const {
        return glm::vec2(Camera::Main()->WorldToScreenPoint(Slot(type)->GetTransform()->Position()));
    }

    /// Every card of the strip lies inside the screen and is at least 48 dp square.
    void ExpectCardsOnScreen(const std::string& where) const {
        const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
        for (ItemInfoUI* card : Cards()) {
            const auto c = card->GetGameObject()->GetComponent<RectTransform>()->GetWorldCorners();
            const std::string what = where + ", card " + std::to_string(card->Id);
            EXPECT_GE(c[0].x, 0) << what;
            EXPECT_GE(c[0].y, 0) << what;
            EXPECT_LE(c[2].x, w) << what;
            EXPECT_LE(c[2].y, h) << what;
            EXPECT_GE(c[2].x - c[0].x, MinPress(Screen::Dpi())) << what;
            EXPECT_GE(c[2].y - c[0].y, MinPress(Screen::Dpi())) << what;
        }
    }

    /// The four drops of the level, each into its own slot.
    void WinReal() {
        for (ObjectType type : TYPES) {
            Frames(20);
            Drag(CardOfType(type), SlotPoint(type));
            Frames(16);
        }
    }

    /// Runs frames until the win panel has come in; false if it does not within `frames`.
    bool UntilPanelIn(int frames) {
        const PanelAnimator& panel = *UIMainManager::Instance()->gameOverPanel->UiElement();
        for (int f = 0; f < frames; ++f) {
            if (panel.GetState() == PanelAnimator::State::Visible) return true;
            Frames(1);
        }
        return false;
    }

    /// The strip's cards with each of them snapped to the centre in turn, the way a player's
    /// scroll leaves it at rest.
    void ExpectEveryRestOnScreen(const std::string& where) {
        SnapList& list = *UIMainManager::Instance()->bottomPannel->sss;
        const int selected = list.SelectedPanel();
        for (int p = 0; p < list.NumberOfPanels(); ++p) {
            list.GoToPanel(p, true);
            Frames(1);
            ExpectCardsOnScreen(where + ", panel " + std::to_string(p) + " centred");
        }
        list.GoToPanel(selected, true);
        Frames(1);
    }
};

TEST_P(Content, TheStripShowsEveryCardWholeFrom4To3To21To9) {
    BootReal(GetParam());
    struct Row {
        const char* name;
        int width, height;
    };
    // Portrait screens at the default density; the canvas matches their width.
    for (Row r : {Row{"4:3", 1440, 1920}, Row{"16:9", 1080, 1920}, Row{"21:9", 1080, 2520}}) {
        Screen::Set(r.width, r.height, Screen::DEFAULT_DPI);
        Frames(2);
        ExpectEveryRestOnScreen(r.name);
    }
}

TEST_P(Content, FourDropsWinTheLevelAndItsModelReacts) {
    const int index = GetParam();
    BootReal(index);
    GameData& data = *GameManager::Instance()->gameData;
    ASSERT_EQ(data.levelDatas.size(), static_cast<size_t>(LEVEL_COUNT));
    ASSERT_EQ(data.GetCurrentLevel(), index);
    for (ObjectType type : TYPES) {
        ItemInfoUI* card = CardOfType(type);
        ASSERT_NE(card, nullptr);
        ASSERT_NE(Slot(type), nullptr);
        Frames(20);
        Drag(card, SlotPoint(type));
        Frames(16);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(reports.back().success) << "type " << static_cast<int>(type);
        EXPECT_EQ(reports.back().type, type);
        EXPECT_FALSE(Slot(type)->GetTransform()->GetChild(0)->GetGameObject()->ActiveSelf())
            << "the marker hides";
        Frames(20);
        ExpectCardsOnScreen("after the drop of type " + std::to_string(static_cast<int>(type)));
        if (type != ObjectType::Insert4) {
            EXPECT_TRUE(FindObjectsOfType<Pencil>().empty()) << "no volley before the level is won";
        }
    }
    // The win routine: for every level but the first, "Run" and a second, then the drop.
    bool light = false, shot = false, water = false;
    for (int f = 0; f < 180 && finishes == 0; ++f) {
        Frames(1);
        if (Horn* horn = FindObjectOfType<Horn>()) light = light || horn->fxLight->ActiveSelf();
        if (ParticleSystem* s = level()->itemController->tankShot.Get()) shot = shot || s->IsPlaying();
        water = water || (index == 3 && !FindObjectsOfType<Effect>().empty());
    }
    ASSERT_EQ(finishes, 1);
    EXPECT_EQ(level()->itemController->animator->IsInState("Run"), index != 0);
    EXPECT_EQ(light, index == 1) << "the horn's light";
    EXPECT_EQ(shot, index == 2) << "the tank's shot";
    EXPECT_EQ(water, index == 3) << "the fire truck's water";
    EXPECT_NEAR(level()->itemController->GetTransform()->Position().y,
                level()->item->GetTransform()->Position().y, 1e-3)
        << "the finished model lands where the filled one stood";

    // Only the first level's win sends pencils, and they strike the figure's shield.
    Frames(60);
    if (index != 0) {
        EXPECT_TRUE(FindObjectsOfType<Pencil>().empty());
        return;
    }
    EXPECT_FALSE(FindObjectsOfType<Pencil>().empty());
    int stuck = 0;
    for (PenncilChild* tip : FindObjectsOfType<PenncilChild>()) {
        Transform* parent = tip->GetTransform()->Parent();
        if (parent && parent->GetGameObject()->tag == "Shield") ++stuck;
    }
    EXPECT_GT(stuck, 0) << "tips stick in the shield";
    Human* figure = FindObjectOfType<Human>();
    ASSERT_NE(figure, nullptr);
    EXPECT_TRUE(figure->animator->IsInState("Run"));
}

TEST_P(Content, FourDropsEachPressedInsideThePreviousSettleWindowWin) {
    BootReal(GetParam());
    for (ObjectType type : TYPES) {
        ItemInfoUI* card = CardOfType(type);
        ASSERT_NE(card, nullptr);
        Drag(card, SlotPoint(type));
        Frames(2); // well inside the 0.25 s before the previous drop's report
    }
    Frames(150);
    ASSERT_EQ(reports.size(), 4u);
    for (const auto& r : reports) EXPECT_TRUE(r.success);
    EXPECT_EQ(finishes, 1);
}

TEST_P(Content, APieceLiftedACardWidthOffItsSlotStillFindsIt) {
    BootReal(GetParam());
    ItemInfoUI* card = Cards().front();
    const auto c = card->GetGameObject()->GetComponent<RectTransform>()->GetWorldCorners();
    // One card's width in world units (the camera is orthographic).
    const float reach = (Camera::Main()->ScreenToWorldPoint({c[2].x, 0, 0}) -
                         Camera::Main()->ScreenToWorldPoint({c[0].x, 0, 0}))
                            .x;
    ObjectData& objects = *GameManager::Instance()->gameData->GetCurrentLevelData()->objectData;
    for (ObjectType type : TYPES) {
        const glm::vec3 slot = Slot(type)->GetTransform()->Position();
        int tested = 0;
        for (glm::vec2 dir : {glm::vec2(1, 0), glm::vec2(-1, 0), glm::vec2(0, 1), glm::vec2(0, -1)}) {
            const glm::vec2 at = glm::vec2(slot) + dir * reach;
            // Between two slots the colliders split the gap, so only a point well clear of
            // every other slot the piece's sensor can see is owed its own.
            const GameObject& piece = *objects.sceneNodeDict.at(type);
            const LayerMask mask = piece.GetComponent<ItemDrag>()->sensor->hitMask;
            bool nearest = true;
            for (ObjectType other : TYPES)
                if (other != type && mask.Contains(Slot(other)->GetGameObject()->layer) &&
                    glm::length(glm::vec2(Slot(other)->GetTransform()->Position()) - at) < 1.5f * reach)
                    nearest = false;
            if (!nearest) continue;
            GameObject* made = Instantiate(piece, glm::vec3(at, piece.GetTransform()->Position().z),
                                           piece.GetTransform()->Rotation());
            ItemObjectInfo* found = made->GetComponent<ItemDrag>()->CheckRaycast();
            EXPECT_EQ(found, Slot(type)) << "type " << static_cast<int>(type) << " off by (" << dir.x << ", "
                                         << dir.y << ") card widths";
            DestroyImmediate(made);
            ++tested;
        }
        // A model whose slots crowd each other would otherwise pass untested.
        EXPECT_GT(tested, 0) << "no point clear of the other slots around type " << static_cast<int>(type);
    }
}

/// A named UI rectangle on the screen, in pixels; empty when there is none of that name.
Rect ScreenRect(const char* name) {
    for (auto* rt : FindObjectsOfType<RectTransform>())
        if (rt->GetGameObject()->GetName() == name) {
            const auto c = rt->GetWorldCorners();
            return Rect::MinMax(glm::vec2(c[0]), glm::vec2(c[2]));
        }
    return {};
}

/// Screen pixels per canvas unit of the main scene's canvas.
float ScaleOfCanvas() {
    for (auto* canvas : FindObjectsOfType<Canvas>())
        if (canvas->GetGameObject()->GetName() == "Canvas") return canvas->ScaleFactor();
    return 0;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.width > 0 && b.width > 0 && a.x < b.Max().x && b.x < a.Max().x && a.y < b.Max().y &&
           b.y < a.Max().y;
}

TEST_P(Content, FireworksBurstOnTheScreenClearOfTheLabelAndThePanel) {
    struct Row {
        const char* name;
        int width, height;
        float dpi;
    };
    for (Row r :
         {Row{"phone", 1080, 1920, 420}, Row{"tablet", 2048, 1536, 264}, Row{"desktop", 1280, 720, 96}}) {
        SCOPED_TRACE(r.name);
        Screen::Set(r.width, r.height, r.dpi);
        world.reset();
        world = std::make_unique<World>();
        finishes = 0;
        BootReal(GetParam());
        WinReal();
        // Every particle of every burst, each frame from the win until the panel has been in a
        // second and a half: where it is drawn, as wide as it is drawn.
        GameObject& fireworks = *level()->phaoHoa;
        const auto systems = fireworks.GetComponentsInChildren<ParticleSystem>(true);
        const PanelAnimator& panel = *UIMainManager::Instance()->gameOverPanel->UiElement();
        const Rect screen{0, 0, static_cast<float>(r.width), static_cast<float>(r.height)};
        int seen = 0, outside = 0, onLabel = 0, onPanel = 0, panelFrames = 0;
        for (int f = 0; f < 400 && panelFrames < 90; ++f) {
            Frames(1);
            if (!fireworks.ActiveInHierarchy()) continue;
            const Camera& camera = *Camera::Main();
            const float pixelsPerUnit = camera.PixelRect().height / (2 * camera.orthographicSize);
            const Rect label = ScreenRect("LevelLabel");
            const bool boxed = panel.GetState() == PanelAnimator::State::Visible;
            panelFrames += boxed ? 1 : 0;
            const Rect box = ScreenRect("Box"), banner = ScreenRect("Banner");
            for (const ParticleSystem* system : systems)
                for (const Particle& p : system->Particles()) {
                    ++seen;
                    const glm::vec2 at(camera.WorldToScreenPoint(p.position));
                    const float half = p.size * 0.5f * pixelsPerUnit;
                    const Rect dot = Rect::MinMax(at - half, at + half);
                    outside += screen.Contains(dot.Min()) && screen.Contains(dot.Max()) ? 0 : 1;
                    onLabel += Overlap(dot, label) ? 1 : 0;
                    onPanel += boxed && (Overlap(dot, box) || Overlap(dot, banner)) ? 1 : 0;
                }
        }
        EXPECT_GT(panelFrames, 0) << "the panel came in";
        EXPECT_GT(seen, 2000) << "the fireworks burst";
        EXPECT_EQ(outside, 0) << "particle frames cut by the screen's edges";
        EXPECT_EQ(onLabel, 0) << "particle frames over the level label";
        EXPECT_EQ(onPanel, 0) << "particle frames behind the win panel";
    }
}

TEST_P(Content, ContinueDrawsTheOldModelOrTheNewOneInEveryFrame) {
    BootReal(GetParam());
    WinReal();
    ASSERT_TRUE(UntilPanelIn(300));
    Frames(20);
    const Ref<GameObject> oldModel = level()->itemController->GetGameObject();
    const auto* panel = UIMainManager::Instance()->gameOverPanel->GetComponent<CanvasGroup>();
    ASSERT_NE(panel, nullptr);
    // After a frame has run, its last steps done, the models are what the next frame draws:
    // they are made and destroyed only at the ends of frames.
    const auto drawn = [](const GameObject* model) {
        return model != nullptr && model->ActiveInHierarchy() &&
               !model->GetComponentsInChildren<MeshRenderer>().empty();
    };
    const glm::vec2 button = glm::vec2(ScreenRect("ContinueButton").Center());
    Press(button);
    Lift(button);
    int underPanel = 0;
    bool next = false;
    for (int f = 0; f < 90; ++f) {
        const GameObject* item = level()->item.Get();
        const GameObject* animated =
            level()->itemController ? level()->itemController->GetGameObject() : nullptr;
        EXPECT_TRUE(drawn(item) || drawn(animated)) << "no model in frame " << f << " after continue";
        const bool wasNext = next;
        next = animated != nullptr && animated != oldModel.Get() && drawn(item);
        Frames(1);
        // The panel leaves as the next model comes: it stays over it only briefly.
        if (wasNext && panel->alpha > 0.5f) ++underPanel;
    }
    EXPECT_TRUE(next) << "the next level's model is drawn";
    EXPECT_FALSE(oldModel) << "the old model is gone";
    EXPECT_LE(underPanel, 3) << "frames of the next model under a panel still more than half opaque";
}

TEST_P(Content, NoTwoCardsOfALevelLookAlike) {
    // Pieces that look alike on their own (the tank's two tracks) are told apart by their
    // pictures: every pair differs clearly over a good part of the picture.
    BootReal(GetParam());
    const auto& sprites = GameManager::Instance()->gameData->GetCurrentLevelData()->objectData->spriteDict;
    for (auto a = sprites.begin(); a != sprites.end(); ++a)
        for (auto b = std::next(a); b != sprites.end(); ++b) {
            const auto& pa = a->second->Pixels();
            const auto& pb = b->second->Pixels();
            ASSERT_EQ(pa.size(), pb.size());
            size_t differ = 0;
            for (size_t i = 0; i + 3 < pa.size(); i += 4) {
                int most = 0;
                for (size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(pa[i + k] - pb[i + k]));
                differ += most > 40 ? 1 : 0;
            }
            EXPECT_GT(differ, pa.size() / 4 / 20)
                << "cards of types " << static_cast<int>(a->first) << " and " << static_cast<int>(b->first);
        }
}

/// The real strip on screens of every kind (any level: their strips are alike).
class RealStrip : public Content {};

TEST_F(RealStrip, LargerScreensGetCardsOfAFewMillimetresOnABarAsWideAsItsRow) {
    struct Row {
        const char* what;
        int width, height;
        float dpi;
        bool large; // a tablet's or a desktop's, not a phone's
    };
    const Row rows[] = {
        {"phone", 1080, 1920, 420, false},
        // On its side the canvas alone would draw its cards 28 dp wide.
        {"phone on its side", 1920, 1080, 420, false},
        {"tablet", 2048, 1536, 264, true},
        // Landscape and dense: the canvas alone would draw its cards 6.5 mm wide.
        {"small tablet on its side", 1280, 800, 216, true},
        {"desktop window", 1280, 720, 96, true},
        // The canvas alone would draw these 20 mm and 23 mm wide.
        {"full-screen desktop", 1920, 1080, 96, true},
        {"4K desktop", 3840, 2160, 163, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Screen::Set(r.width, r.height, r.dpi);
        world.reset();
        world = std::make_unique<World>();
        BootReal(2);
        const auto w = static_cast<float>(r.width);
        const Rect bar = ScreenRect("BottomBar"), area = ScreenRect("ModelArea");
        std::vector<Rect> cards;
        for (ItemInfoUI* card : Cards()) {
            const auto c = card->GetGameObject()->GetComponent<RectTransform>()->GetWorldCorners();
            cards.push_back(Rect::MinMax(glm::vec2(c[0]), glm::vec2(c[2])));
        }
        ASSERT_EQ(cards.size(), 4u);
        const float mm = cards[0].width / r.dpi * 25.4f;
        const float dp = r.dpi / 160.0f; // pixels per dp
        for (size_t i = 0; i < cards.size(); ++i) {
            EXPECT_GE(cards[i].width, 48 * dp) << "card " << i;
            if (i > 0) {
                EXPECT_GE(cards[i].x - cards[i - 1].Max().x, 8 * dp) << "gap before card " << i;
            }
            EXPECT_TRUE(bar.Contains(cards[i].Min()) && bar.Contains(cards[i].Max()))
                << "card " << i << " on the bar";
        }
        EXPECT_GE(area.y, bar.Max().y) << "the model's part of the screen clears the bar";
        if (!r.large) {
            EXPECT_NEAR(cards[0].width, std::max(132 * ScaleOfCanvas(), 48 * dp), 0.5f)
                << "a phone's cards as authored, or as large as a press needs";
            EXPECT_LE(bar.x, 0.0f);
            EXPECT_GE(bar.Max().x, w) << "a phone's bar spans the screen";
            continue;
        }
        EXPECT_GE(mm, 10.0f - 0.05f);
        EXPECT_LE(mm, 13.0f + 0.05f);
        const float row = cards.back().Max().x - cards.front().x;
        EXPECT_NEAR(bar.Center().x, w / 2, 1.0f) << "centred";
        EXPECT_LT(bar.width, row + 2 * cards[0].width) << "no wider than its row and margins";
        EXPECT_GT(bar.width, row + cards[0].width * 0.5f) << "a margin each side";
    }
}

std::string LevelName(const ::testing::TestParamInfo<int>& level) {
    const char* names[] = {"PencilBox", "Horn", "Tank", "FireTruck"};
    return names[level.param];
}

INSTANTIATE_TEST_SUITE_P(Levels, Content, ::testing::Range(0, LEVEL_COUNT), LevelName);

} // namespace
