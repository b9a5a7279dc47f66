/*
 * Exposes the gradient's two colours to reflection as the fields "top" and "bottom".
 */
#include "platform/render/background_gradient.h"
#include "platform/object/reflect.h"

namespace engine {

SNAPFIT_REGISTER(BackgroundGradient, void) {
    t.Field("top", &BackgroundGradient::top).Field("bottom", &BackgroundGradient::bottom);
}

} // namespace engine
