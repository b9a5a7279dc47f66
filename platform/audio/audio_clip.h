#pragma once

#include "platform/object/data_asset.h"
#include "platform/object/type_info.h"

namespace engine {

/// A sound as the game times it: its length. Authored as a data asset,
/// `{"type": "AudioClip", "length": 0.3}`; a WAV file's header can supply the length once
/// sound output exists.
class AudioClip final : public DataAsset {
    SNAPFIT_OBJECT(AudioClip)
public:
    float length = 0; ///< Seconds at pitch 1; 0 or more.
};

} // namespace engine
