#include "platform/render/background_gradient.h"

namespace engine {

SNAPFIT_REGISTER(BackgroundGradient, void) {
    t.Field("top", &BackgroundGradient::top).Field("bottom", &BackgroundGradient::bottom);
}

} // namespace engine
