/*
 * Rewrites the label only when the saved level differs from the one last shown; shown_ starts at
 * -1, so even level 0 gets written.
 */
#include "game/ui/level_label.h"

#include "game/flow/game_manager.h"
#include "platform/object/reflect.h"

void LevelLabel::Update() {
    const GameManager* gm = GameManager::Instance();
    if (!text || !gm || !gm->PlayerProfile) return;
    const int level = gm->PlayerProfile->GameLevel;
    if (level == shown_) return;
    shown_ = level;
    text->SetText(prefix + std::to_string(level + 1));
}

SNAPFIT_REGISTER(LevelLabel, void) {
    t.Field("text", &LevelLabel::text).Field("prefix", &LevelLabel::prefix);
}
