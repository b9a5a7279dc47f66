#pragma once

#include "app/game_watch.h"
#include "app/touch_feed.h"

#include <deque>
#include <string>

namespace snapfit {

/// Plays levels as a player would, by touches through the feed: for each card the strip shows,
/// a press where it is, a drag to its slot over ten frames and a lift; on the win panel a
/// second's wait, then a press of continue. It looks at the game only after a frame, so every
/// touch it plans starts in the next frame.
class Autoplay final : public WatchListener {
public:
    /// Frames a level may take, from the previous continue to its win panel's continue.
    static constexpr long long LEVEL_BUDGET = 60LL * 60;
    static constexpr int DRAG_FRAMES = 10;
    static constexpr int PANEL_WAIT_FRAMES = 60;
    static constexpr int MAX_FAILED_DROPS = 3;

    /// `startFrame`: the frame it starts at, from which the first level's budget runs.
    Autoplay(int levels, GameWatch& watch, TouchFeed& feed, long long startFrame = 0);

    /// After each step of the world (`frame` is the frame just run).
    void AfterFrame(long long frame);
    /// Every level is played and its continue fed, or it gave up.
    bool Finished() const { return state_ == State::Done || state_ == State::Failed; }
    bool Failed() const { return state_ == State::Failed; }
    /// Why it gave up, in one line.
    const std::string& Reason() const { return reason_; }
    int LevelsWon() const { return won_; }
    int Levels() const { return levels_; }

    void OnLevelLoaded(int level, int index, const std::vector<CardView>& cards,
                       const std::vector<SlotView>& slots) override;
    void OnMatch(ObjectType type, bool success) override;
    void OnWin(int index) override;
    void OnPanelShown() override;

private:
    enum class State { Loading, Playing, Won, Ending, Done, Failed };
    void Fail(std::string reason);
    void Touch(long long frame, engine::TouchPhase phase, glm::vec2 at);
    void PlayCard(long long frame);

    GameWatch& watch_;
    TouchFeed& feed_;
    int levels_;
    int won_ = 0;
    State state_ = State::Loading;
    std::string reason_;
    long long levelStart_ = 0;
    long long panelShown_ = -1;
    long long now_ = 0;
    int level_ = 0;
    int index_ = 0;
    int failedDrops_ = 0;
    /// One entry per planned lift, in order: every lift is reported on the bus once, a quarter
    /// second later, so the reports arrive in this order. True for a card's drop.
    std::deque<bool> reports_;
};

} // namespace snapfit
