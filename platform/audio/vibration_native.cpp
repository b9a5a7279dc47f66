#include "platform/audio/vibration.h"

namespace engine {

// A desktop has nothing to shake.
void Vibration::Vibrate(int) {}

} // namespace engine
