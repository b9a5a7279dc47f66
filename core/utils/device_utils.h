#pragma once

#include <cstdint>

namespace Orvel::Core::Runtime::Utils {

enum class DeviceType : int32_t { Phone = 0, Tablet = 1 };

/// Phone or tablet, from the screen's pixel size and density at the moment of the call.
class DeviceUtils {
public:
    DeviceUtils() = delete;
    /// Tablet when the diagonal exceeds 6.5 inches and the long-to-short aspect is below 1.6.
    static DeviceType GetDeviceType();

private:
    static float DeviceDiagonalSizeInInches();
};

} // namespace Orvel::Core::Runtime::Utils
