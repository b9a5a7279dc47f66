// The slot markers of the real levels: one probe a frame for all of them, and what they show
// is what a scan of the held piece finds.

#include "game/flow/level_controller.h"
#include "game/play/input_controller.h"
#include "game/play/item_drag.h"
#include "game/play/item_object_info.h"
#include "game/play/slot_marker.h"
#include "game_loop_fixture.h"
#include "platform/assets/asset_store.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/mesh_ghost.h"
#include "platform/world/world.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

class SlotMarkers : public looptest::GameLoop, public ::testing::WithParamInterface<int> {
protected:
    /// The real main scene at this level, its model copied twice beside it (off the screen), so
    /// that every piece type has three markers.
    void BootReal(int levelNumber) {
        AssetStore::Get().SetRoot(testkit::SourceDir() + "/assets");
        AssetStore::Get().Clear();
        PlayerPrefs::SetInt("g_l", levelNumber);
        ASSERT_TRUE(world->LoadScene("scenes/main.json")) << world->LastLoadError();
        Frames(26);
        ASSERT_EQ(Cards().size(), 4u) << log.All();
        const Transform* model = level()->item->GetTransform();
        for (float dx : {8.0f, 16.0f})
            Instantiate(*model->GetGameObject(), model->Position() + glm::vec3(dx, 0, 0), model->Rotation());
        Frames(1);
    }

    static const ItemObjectInfo* SlotOf(const SlotMarker& m) {
        const Transform* parent = m.GetTransform()->Parent();
        return parent ? parent->GetGameObject()->GetComponent<ItemObjectInfo>() : nullptr;
    }

    ItemDrag* Held() const { return controller()->inputController->item.Get(); }
};

TEST_P(SlotMarkers, ShareOneProbeAFrameThatAgreesWithAFreshScan) {
    BootReal(GetParam());
    ItemInfoUI* card = Cards().front();
    const glm::vec2 from = ScreenOf(card);
    Press(from);
    ItemDrag* piece = Held();
    ASSERT_NE(piece, nullptr);
    const ItemObjectInfo* target = nullptr;
    for (ItemObjectInfo* s : level()->item->GetComponentsInChildren<ItemObjectInfo>(true))
        if (s->type == piece->type) target = s;
    ASSERT_NE(target, nullptr);
    const glm::vec2 slot(Camera::Main()->WorldToScreenPoint(target->GetTransform()->Position()));

    const std::vector<SlotMarker*> markers = FindObjectsOfType<SlotMarker>();
    int sameType = 0;
    for (const SlotMarker* m : markers) sameType += SlotOf(*m) && SlotOf(*m)->type == piece->type;
    ASSERT_GE(sameType, 3) << "the piece's type has a marker on each copy of the model";

    // Over the slot, then up into the empty sky and back: both glows and none.
    std::vector<glm::vec2> path;
    for (int i = 1; i <= 8; ++i) path.push_back(from + (slot - from) * (static_cast<float>(i) / 8.0f));
    for (int i = 1; i <= 4; ++i) path.push_back(slot + glm::vec2(0, 250.0f * static_cast<float>(i)));
    int over = 0, pulsing = 0;
    for (const glm::vec2 at : path) {
        const int64_t probes = piece->FrameProbes();
        MoveTo(at);
        ASSERT_EQ(Held(), piece);
        EXPECT_EQ(piece->FrameProbes() - probes, 1) << "one probe for all the markers of the frame";
        const ItemObjectInfo* fresh = piece->CheckRaycast();
        for (const SlotMarker* m : markers) {
            const ItemObjectInfo* own = SlotOf(*m);
            const float h = m->ghost->highlight;
            if (own == nullptr || own->type != piece->type)
                EXPECT_EQ(h, 0) << "another type's marker stays dark";
            else if (own == fresh)
                EXPECT_EQ(h, 1) << "the slot a lift would take glows";
            else
                EXPECT_TRUE(h >= m->held && h <= m->held + m->pulse) << h;
            over += own == fresh && h == 1;
            pulsing += own != nullptr && own->type == piece->type && own != fresh;
        }
    }
    EXPECT_GT(over, 0) << "the path crossed the slot";
    EXPECT_GT(pulsing, 0);

    // Dropped into its slot the piece stays, under the model; nothing is held, nothing probes.
    Lift(slot);
    ASSERT_EQ(Held(), nullptr);
    const int64_t probes = piece->FrameProbes();
    Frames(30);
    EXPECT_EQ(piece->FrameProbes(), probes);
    for (const SlotMarker* m : markers) EXPECT_EQ(m->ghost->highlight, 0);
}

TEST_P(SlotMarkers, APieceMovedAfterTheFramesProbeIsProbedAgain) {
    BootReal(GetParam());
    Press(ScreenOf(Cards().front()));
    ItemDrag* piece = Held();
    ASSERT_NE(piece, nullptr);
    const ItemObjectInfo* target = nullptr;
    for (ItemObjectInfo* s : level()->item->GetComponentsInChildren<ItemObjectInfo>(true))
        if (s->type == piece->type) target = s;
    ASSERT_NE(target, nullptr);
    Transform* t = piece->GetTransform();
    const int64_t probes = piece->FrameProbes();
    // The frame's markers have probed already: asked again, the same answer and no scan.
    EXPECT_NE(piece->SlotUnderThisFrame(), target) << "still over the strip";
    EXPECT_EQ(piece->FrameProbes(), probes);
    // Moved over its slot after that, within the same frame: the next answer is a new scan's.
    const glm::vec3 slot = target->GetTransform()->Position();
    t->SetPosition({slot.x, slot.y, t->Position().z});
    EXPECT_EQ(piece->SlotUnderThisFrame(), target);
    EXPECT_EQ(piece->FrameProbes(), probes + 1);
    EXPECT_EQ(piece->SlotUnderThisFrame(), target);
    EXPECT_EQ(piece->FrameProbes(), probes + 1);
}

std::string MarkerLevelName(const ::testing::TestParamInfo<int>& level) {
    const char* names[] = {"PencilBox", "Horn", "Tank", "FireTruck"};
    return names[level.param];
}

INSTANTIATE_TEST_SUITE_P(Levels, SlotMarkers, ::testing::Range(0, 4), MarkerLevelName);

} // namespace
