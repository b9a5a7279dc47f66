/*
 * Sets a FrameTarget's centre and size from the bounds of the shapes under the object, measured
 * along the main camera's axes. It runs once per enable, and without a target or countable shapes
 * it changes nothing.
 */
#include "platform/render/frame_to_shapes.h"

#include "platform/camera/camera.h"
#include "platform/camera/camera_framing.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"
#include "platform/render/contact_shadow.h"

namespace engine {

void FrameToShapes::OnEnable() {
    FrameTarget* target = GetComponent<FrameTarget>();
    if (!target) return;
    // The camera's axes (the world's without a camera): x across the screen, y up it.
    glm::vec3 right(1, 0, 0), up(0, 1, 0), forward(0, 0, 1);
    if (const Camera* camera = Camera::Main()) {
        const Transform* eye = camera->GetTransform();
        right = eye->Right();
        up = eye->Up();
        forward = eye->Forward();
    }
    glm::mat4 toView(1.0f);
    // glm indexes columns first, so the axes become the matrix's rows and a transformed point
    // holds its dot products with right, up and forward.
    for (int column = 0; column < 3; ++column) {
        toView[column][0] = right[column];
        toView[column][1] = up[column];
        toView[column][2] = forward[column];
    }
    glm::vec3 low, high;
    if (!ShapeBounds(*GetTransform(), toView, false, low, high)) return;
    const glm::vec3 mid = (low + high) * 0.5f;
    // Recombining the axes undoes that rotation and gives the world centre.
    const glm::vec3 centre = right * mid.x + up * mid.y + forward * mid.z;
    target->Set(centre - GetTransform()->Position(), glm::vec2(high.x - low.x, high.y - low.y));
}

SNAPFIT_REGISTER(FrameToShapes, void) {}

} // namespace engine
