#include "platform/audio/vibration.h"

#include <emscripten/emscripten.h>

namespace engine {
namespace {

// The page vibrates where the browser can, and keeps a record for its tests.
// clang-format off
EM_JS(void, snapfit_vibrate, (int milliseconds), {
    if (Module.snapfitVibrate) Module.snapfitVibrate(milliseconds);
});
// clang-format on

} // namespace

void Vibration::Vibrate(int milliseconds) { snapfit_vibrate(milliseconds); }

} // namespace engine
