/*
 * Registers the GameConfig asset type with goldBonus as its one field.
 */
#include "game/data/game_config.h"

#include "platform/object/reflect.h"

SNAPFIT_REGISTER(GameConfig, void) {
    t.Menu("Game Data/GameConfig", "GameConfig", 0).Field("goldBonus", &GameConfig::goldBonus);
}
