/*
 * Classifies the screen as phone or tablet by combining its physical diagonal with its aspect
 * ratio, reading the screen afresh each call.
 */
#include "core/utils/device_utils.h"

#include "platform/time/screen.h"

#include <algorithm>
#include <cmath>

namespace Orvel::Core::Runtime::Utils {

float DeviceUtils::DeviceDiagonalSizeInInches() {
    const float dpi = engine::Screen::Dpi();
    // A density of 0 makes this infinite: the aspect alone then decides.
    const float h = static_cast<float>(engine::Screen::Height()) / dpi;
    const float w = static_cast<float>(engine::Screen::Width()) / dpi;
    return std::sqrt(h * h + w * w);
}

DeviceType DeviceUtils::GetDeviceType() {
    // Sorting the sides keeps the aspect at 1 or above, so rotating the screen changes nothing.
    const int longSide = std::max(engine::Screen::Width(), engine::Screen::Height());
    const int shortSide = std::min(engine::Screen::Width(), engine::Screen::Height());
    const float aspect = static_cast<float>(longSide) / static_cast<float>(shortSide);
    const float diagonal = DeviceDiagonalSizeInInches();
    // Both tests must pass: 2048x1536 at 264 dpi (9.7 inches, 1.33) is Tablet; 2400x1080 at 400
    // dpi (6.58 inches, 2.22) is Phone.
    return diagonal > 6.5f && aspect < 1.6f ? DeviceType::Tablet : DeviceType::Phone;
}

} // namespace Orvel::Core::Runtime::Utils
