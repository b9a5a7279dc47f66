#pragma once

#include "app/options.h"

namespace snapfit {

/// `--edit`: the level editor on the game's scene and the level of --level (else the first),
/// in a window (1280 x 720 unless --size), or headless for a replayed session. --replay feeds
/// its input, --frames ends it, --screenshot writes the last frame. Native only. Returns the
/// exit status: 0, or 2 for bad data or a file that cannot be written.
int RunEditor(const Options& options);

} // namespace snapfit
