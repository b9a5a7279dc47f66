#pragma once

// Watches the running game from outside: what the strip shows, the model's slots, the held
// piece and the level flow, turned into events for the trace and the autoplay. It reads the
// game's public state after each frame and listens to the event bus; it never changes the
// game.

#include "game/data/object_type.h"
#include "game/flow/game_events.h"
#include "platform/input/finger.h"
#include "platform/object/ref.h"
#include "platform/world/world.h"

#include <glm/vec2.hpp>
#include <string>
#include <vector>

class ItemDrag;
class ItemInfoUI;

namespace snapfit {

/// A card of the strip as the screen shows it (pixels, origin bottom-left).
struct CardView {
    int id = 0; ///< Its position in the strip.
    ObjectType type = ObjectType::None;
    glm::vec2 min{0.0f}; ///< The bottom-left corner.
    glm::vec2 size{0.0f};
    bool pressable = false; ///< Shows its picture and takes presses.
    glm::vec2 Center() const { return min + size * 0.5f; }
    bool SamePlace(const CardView& o) const {
        return id == o.id && type == o.type && min == o.min && size == o.size;
    }
};

struct SlotView {
    ObjectType type = ObjectType::None;
    glm::vec2 screen{0.0f};
};

/// What the watch reports. Calls come inside a frame (presses, drops, bus events, saves) or
/// right after it (the rest); Time::FrameCount() is the frame either way.
class WatchListener {
public:
    virtual ~WatchListener() = default;
    virtual void OnLevelLoaded(int /*level*/, int /*index*/, const std::vector<CardView>& /*cards*/,
                               const std::vector<SlotView>& /*slots*/) {}
    virtual void OnStrip(const std::vector<CardView>& /*cards*/) {}
    virtual void OnCardPressed(int /*id*/, ObjectType /*type*/) {}
    virtual void OnDrop(ObjectType /*type*/, ObjectType /*slot*/, bool /*success*/) {}
    virtual void OnMatch(ObjectType /*type*/, bool /*success*/) {}
    /// An accepted piece has glided into its slot and become part of the model.
    virtual void OnLanded(ObjectType /*type*/) {}
    virtual void OnWin(int /*index*/) {}
    virtual void OnFinish() {}
    virtual void OnPanelShown() {}
    virtual void OnContinue() {}
    virtual void OnPencil() {}
    virtual void OnSaved(const std::string& /*key*/, int /*value*/) {}
    /// A hint shows a move: the card's place in the strip, the slot's type, and whether it is
    /// the first-run guide.
    virtual void OnHintShown(int /*card*/, ObjectType /*slot*/, bool /*guide*/) {}
    virtual void OnHintHidden() {}
    /// With --watch (LiveReload, between frames): a changed asset file loaded again, or
    /// refused with the loader's line.
    virtual void OnReloaded(const std::string& /*file*/) {}
    virtual void OnReloadFailed(const std::string& /*file*/, const std::string& /*error*/) {}
};

/// Added to a world after its touch layer, so its input step sees the lifts the game has just
/// handled; it must go before the world does. Listeners must outlive it.
class GameWatch final : public engine::WorldSystem {
public:
    explicit GameWatch(engine::World& world);
    ~GameWatch() override;
    GameWatch(const GameWatch&) = delete;
    GameWatch& operator=(const GameWatch&) = delete;

    void AddListener(WatchListener* listener) { listeners_.push_back(listener); }
    /// Reads the game after each step of the world.
    void AfterFrame();

    /// The strip as of the last AfterFrame, in strip order.
    const std::vector<CardView>& Cards() const { return cards_; }
    /// The strip neither glides nor is dragged, and nothing in it moved in the last frame.
    bool StripAtRest() const { return atRest_; }
    /// The current model's slots on the screen.
    std::vector<SlotView> Slots() const;
    bool HoldsPiece() const;
    /// The centre of the win panel's continue button, when the panel has one that takes presses.
    bool ContinueButton(glm::vec2& at) const;

    void OnInput() override;

private:
    void CheckHeld(bool lifted);
    void ReadCards();
    void OnMatchEvent(const MatchSuccessEvent& e);
    void OnFinishEvent(const FinishGameEvent& e);

    engine::World* world_;
    std::vector<WatchListener*> listeners_;
    std::vector<CardView> cards_;
    std::vector<CardView> previous_;
    std::vector<CardView> written_;
    std::vector<int> cardIds_;
    std::vector<int> previousIds_;
    std::vector<int> baselineIds_;
    engine::Ref<ItemDrag> held_;
    /// Accepted pieces still gliding to their slots (the part that glides), with their type.
    struct Glide {
        engine::Ref<engine::Transform> piece;
        ObjectType type = ObjectType::None;
    };
    std::vector<Glide> gliding_;
    int fingerDownListener_ = -1;
    int modelId_ = 0;
    bool waitingLoad_ = false;
    bool loaded_ = false;
    bool atRest_ = false;
    bool winSeen_ = false;
    bool panelVisible_ = false;
    bool hintShowing_ = false;
    int lastPencil_ = 0;
};

} // namespace snapfit
