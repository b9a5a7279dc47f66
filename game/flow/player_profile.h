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

    /// The highest level number kept: far beyond any player, and its label and its sum with
    /// one level more stay inside an int.
    static constexpr int MAX_LEVEL = 1'000'000'000;

    /// Levels played: 0 for the first, one more per level won, up to MAX_LEVEL; the level list
    /// is indexed by it modulo its length.
    int GameLevel = 0;
    /// Neither stored nor loaded.
    int Gold = 0;

    /// Moves the level number by `value`, held within 0 to MAX_LEVEL; a change is saved at once.
    void AddLevel(int value);
    /// Sets the level number, held within 0 to MAX_LEVEL; a change is saved at once.
    void SetLevel(int value);
    /// Writes GameLevel under "g_l", and nothing else.
    void Save() override;
    /// Reads "g_l", or 0 when absent; a stored number outside 0 to MAX_LEVEL is brought to the
    /// nearest end of that range, with a warning. Gold is left alone.
    void Load() override;
};
