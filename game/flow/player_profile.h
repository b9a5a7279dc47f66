#pragma once

#include <string>

/// Something that persists itself.
class IProfile {
public:
    virtual ~IProfile() = default;
    virtual void Save() = 0;
    virtual void Load() = 0;
};

/// The preference keys.
class PlayerPrefParam {
public:
    static inline const std::string GAME_LEVEL = "g_l";
    static inline const std::string GOLD = "gold";
    static inline const std::string WAVE_INDEX = "w_i";
    static inline const std::string CHARACTOR_TYPE = "char_type";
};

/// The player's level number, in memory and in the preference store under "g_l".
class PlayerProfile final : public IProfile {
public:
    /// Loads itself.
    PlayerProfile() { Load(); }

    /// Levels played: 0 for the first, one more per level won. Grows without bound; the level
    /// list is indexed by it modulo its length.
    int GameLevel = 0;
    /// Neither stored nor loaded.
    int Gold = 0;

    void AddLevel(int value) { GameLevel += value; }
    void SetLevel(int value) { GameLevel = value; }
    /// Writes GameLevel under "g_l", and nothing else.
    void Save() override;
    /// Reads "g_l", or 0 when absent; Gold is left alone.
    void Load() override;
};
