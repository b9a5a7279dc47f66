/*
 * Plays levels with a small state machine that plans touches ahead of the frames they belong to.
 * AfterFrame moves it on, while the watch's callbacks report in between what the game did. A drag
 * or a press of continue is queued whole, and the next one waits until the feed is idle. reports_
 * pairs each planned lift with its match report, so only card drops count as failures.
 */
#include "app/autoplay.h"

#include "platform/time/screen.h"

namespace snapfit {

Autoplay::Autoplay(int levels, GameWatch& watch, TouchFeed& feed, long long startFrame)
    : watch_(watch), feed_(feed), levels_(levels), levelStart_(startFrame), now_(startFrame) {
    watch_.AddListener(this);
}

void Autoplay::Fail(std::string reason) {
    state_ = State::Failed;
    reason_ = std::move(reason);
}

void Autoplay::Touch(long long frame, engine::TouchPhase phase, glm::vec2 at) {
    feed_.Queue({frame, 0, phase, at.x, at.y});
    // PlayCard runs only in Playing, so its lifts are marked true; continue is pressed in Won and
    // marked false.
    if (phase == engine::TouchPhase::Up) reports_.push_back(state_ == State::Playing);
}

void Autoplay::OnLevelLoaded(int level, int index, const std::vector<CardView>&,
                             const std::vector<SlotView>&) {
    if (state_ != State::Loading) return;
    // The budget is not restarted here: time spent loading counts against the level.
    state_ = State::Playing;
    level_ = level;
    index_ = index;
    failedDrops_ = 0;
}

void Autoplay::OnMatch(ObjectType, bool success) {
    // A report with no planned lift behind it is ignored; otherwise the oldest entry goes,
    // whatever the outcome.
    if (reports_.empty()) return;
    const bool drop = reports_.front();
    reports_.pop_front();
    if (drop && !success) ++failedDrops_;
}

void Autoplay::OnWin(int) {
    if (state_ != State::Playing) return;
    state_ = State::Won;
    // No panel yet: a frame left from the level before would end the wait at once.
    panelShown_ = -1;
}

void Autoplay::OnPanelShown() {
    if (state_ == State::Won) panelShown_ = now_;
}

void Autoplay::AfterFrame(long long frame) {
    now_ = frame;
    if (Finished()) return;
    // A start at frame 0 leaves frame 3600 in time and fails at 3601. level_ is still the last
    // level loaded.
    if (state_ == State::Loading && frame - levelStart_ > LEVEL_BUDGET) {
        Fail("the level after level " + std::to_string(level_) + " did not load within " +
             std::to_string(LEVEL_BUDGET) + " frames (" + std::to_string(won_) + " of " +
             std::to_string(levels_) + " levels won)");
        return;
    }
    if (state_ != State::Ending && frame - levelStart_ > LEVEL_BUDGET) {
        Fail("level " + std::to_string(level_) + " (index " + std::to_string(index_) +
             ") was not won within " + std::to_string(LEVEL_BUDGET) + " frames (" + std::to_string(won_) +
             " of " + std::to_string(levels_) + " levels won)");
        return;
    }
    switch (state_) {
    case State::Loading:
        break;
    case State::Playing:
        PlayCard(frame);
        break;
    case State::Won: {
        // A panel seen at frame 500 gets its press planned at 560 at the earliest, for frame 561.
        if (panelShown_ < 0 || frame < panelShown_ + PANEL_WAIT_FRAMES || !feed_.Idle()) break;
        glm::vec2 button;
        if (!watch_.ContinueButton(button)) {
            Fail("the win panel of level " + std::to_string(level_) + " has no continue button to press");
            break;
        }
        Touch(frame + 1, engine::TouchPhase::Down, button);
        Touch(frame + 2, engine::TouchPhase::Up, button);
        ++won_;
        levelStart_ = frame;
        // After the last level no load is awaited, only the feed running empty.
        state_ = won_ == levels_ ? State::Ending : State::Loading;
        break;
    }
    case State::Ending:
        if (feed_.Idle()) state_ = State::Done;
        break;
    case State::Done:
    case State::Failed:
        break;
    }
}

void Autoplay::PlayCard(long long frame) {
    // One drag at a time: the strip comes to rest and the previous lift is reported first,
    // so the card is pressed where the strip shows it now.
    if (!feed_.Idle() || !reports_.empty() || watch_.HoldsPiece() || !watch_.StripAtRest()) return;
    // The reports are in by now, so the count is complete: a third failure on the level ends the
    // run before a fourth try.
    if (failedDrops_ >= MAX_FAILED_DROPS) {
        Fail(std::to_string(failedDrops_) + " drops into a matching slot failed on level " +
             std::to_string(level_) + " (index " + std::to_string(index_) + ")");
        return;
    }
    const glm::vec2 screen(static_cast<float>(engine::Screen::Width()),
                           static_cast<float>(engine::Screen::Height()));
    const CardView* pick = nullptr;
    for (const CardView& card : watch_.Cards()) {
        const glm::vec2 c = card.Center();
        // The press lands on the centre, so a card partly off the screen will do.
        if (card.pressable && c.x >= 0 && c.y >= 0 && c.x < screen.x && c.y < screen.y) {
            pick = &card;
            break;
        }
    }
    // None left: the last drop's win is on its way.
    if (!pick) return;
    const CardView card = *pick;
    bool found = false;
    glm::vec2 slot{0.0f};
    for (const SlotView& s : watch_.Slots())
        if (s.type == card.type) {
            slot = s.screen;
            found = true;
            break;
        }
    if (!found) {
        Fail("level " + std::to_string(level_) + " (index " + std::to_string(index_) +
             ") has no slot of type " + std::to_string(static_cast<int>(card.type)));
        return;
    }
    const glm::vec2 from = card.Center();
    // Planned at frame 100, the press is at 101, the moves at 102 to 111 and the lift at 112. The
    // fifth move is half way, the tenth at the slot.
    Touch(frame + 1, engine::TouchPhase::Down, from);
    for (int i = 1; i <= DRAG_FRAMES; ++i)
        Touch(frame + 1 + i, engine::TouchPhase::Move,
              from + (slot - from) * (static_cast<float>(i) / static_cast<float>(DRAG_FRAMES)));
    Touch(frame + 2 + DRAG_FRAMES, engine::TouchPhase::Up, slot);
}

} // namespace snapfit
