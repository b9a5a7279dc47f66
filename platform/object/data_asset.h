#pragma once

#include "platform/base/object.h"

#include <string>

namespace engine {

/// Base of data assets: plain fields read from a file, read only by the game.
class DataAsset : public Object {
public:
    /// The file it was read from, relative to the asset folder; empty for one made in code.
    std::string assetPath;
    std::string AssetPath() const override { return assetPath; }
};

/// Base of data assets whose fields need the serialisation layer's richer kinds.
class SerializedDataAsset : public DataAsset {};

} // namespace engine
