/*
 * Checks the camera's mappings between world, screen and viewport space, and the rule that picks
 * the main camera. MakeCamera builds a tagged camera at a given pose. The mapping tests push
 * points through one conversion and back, or compare two independent routes to the same result, so
 * an error in one direction shows up as a mismatch. The last test changes which cameras qualify,
 * step by step, and asks for the main one after each change, so its steps depend on their order.
 */
#include "platform/camera/camera.h"
#include "platform/time/screen.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <glm/gtc/matrix_transform.hpp>

using namespace engine;

namespace {

// The tolerance is absolute and serves world units and pixels alike. Neighbouring floats near 1920
// lie about 0.00012 apart, so 0.001 leaves room for a few rounding steps.
void ExpectPointNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public testkit::Headless {
protected:
    // The tag is set before the component is added, so the camera carries it from its first
    // moment. The caller gets a plain pointer and must not delete it.
    Camera* MakeCamera(const glm::vec3& position, const glm::vec3& euler = glm::vec3(0)) {
        auto* go = GameObject::Create("Main Camera");
        go->tag = Camera::MAIN_CAMERA_TAG;
        go->GetTransform()->SetPosition(position);
        go->GetTransform()->SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, ScreenPointsMapOntoTheOrthographicView) {
    // 1080 x 1920 portrait, size 5: the view is 5.625 wide and 10 high around the camera.
    Camera* cam = MakeCamera({1, 2, -10});
    struct Row {
        glm::vec3 screen;
        glm::vec3 world;
    };
    const Row rows[] = {
        {{540, 960, 0}, {1, 2, -10}},            // centre, on the camera's plane
        {{0, 0, 10}, {1 - 2.8125f, -3, 0}},      // bottom-left, ten units ahead
        {{1080, 1920, 3}, {1 + 2.8125f, 7, -7}}, // top-right
        {{540, 1920, 0}, {1, 7, -10}},           // top edge: half the height is the size
    };
    for (const Row& r : rows) {
        ExpectPointNear(cam->ScreenToWorldPoint(r.screen), r.world);
        ExpectPointNear(cam->WorldToScreenPoint(r.world), r.screen);
    }
    ExpectPointNear(cam->ScreenToViewportPoint({270, 480, 4}), {0.25f, 0.25f, 4});
}

TEST_F(CameraTest, RoundTripsHoldForATurnedCameraOnAnotherScreenAndViewport) {
    // With rect half the screen's width and all of its height, the camera draws into 1024 x 1536
    // pixels, which is why the aspect below uses 1024 and not 2048.
    Screen::Set(2048, 1536, 264);
    Camera* cam = MakeCamera({3, -1, 2}, {20, 35, 10});
    cam->orthographicSize = 7;
    cam->rect = {0.25f, 0, 0.5f, 1};
    EXPECT_FLOAT_EQ(cam->Aspect(), 1024.0f / 1536.0f);
    const glm::vec3 points[] = {{0, 0, 0}, {4, -2, 9}, {-3, 5, 1.5f}};
    for (const glm::vec3& p : points) {
        const glm::vec3 screen = cam->WorldToScreenPoint(p);
        ExpectPointNear(cam->ScreenToWorldPoint(screen), p);
        const glm::vec3 viewport = cam->WorldToViewportPoint(p);
        ExpectPointNear(cam->ViewportToScreenPoint(viewport), screen);
        ExpectPointNear(cam->ScreenToViewportPoint(screen), viewport);
    }
    // The viewport's left edge is a quarter of the way across the screen.
    EXPECT_NEAR(cam->ViewportToScreenPoint({0, 0.5f, 0}).x, 512, 1e-3);
    // Depth runs along the camera's forward.
    const glm::vec3 ahead = cam->GetTransform()->Position() + cam->GetTransform()->Forward() * 6.0f;
    EXPECT_NEAR(cam->WorldToScreenPoint(ahead).z, 6, 1e-3);
}

TEST_F(CameraTest, DrawingMatricesAgreeWithTheViewportMapping) {
    Camera* cam = MakeCamera({0, 1, -10}, {0, 30, 0});
    cam->nearClipPlane = 1;
    cam->farClipPlane = 21;
    const glm::vec3 p{2, 3, 4};
    // The matrices are multiplied by hand, then the division by w and the step from -1..1 to 0..1
    // give viewport coordinates to compare.
    const glm::vec4 clip = cam->ProjectionMatrix() * cam->WorldToCameraMatrix() * glm::vec4(p, 1);
    const glm::vec3 viewport = cam->WorldToViewportPoint(p);
    EXPECT_NEAR((clip.x / clip.w + 1) / 2, viewport.x, 1e-4);
    EXPECT_NEAR((clip.y / clip.w + 1) / 2, viewport.y, 1e-4);
    // Camera-space z lies between near and far: clip z between -1 and 1.
    EXPECT_GT(clip.z / clip.w, -1);
    EXPECT_LT(clip.z / clip.w, 1);
    const Ray ray = cam->ScreenPointToRay({540, 960});
    ExpectPointNear(ray.direction, cam->GetTransform()->Forward());
    EXPECT_NEAR(cam->WorldToScreenPoint(ray.origin).z, 1, 1e-4) << "the ray starts on the near plane";
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraStillStanding) {
    EXPECT_EQ(Camera::Main(), nullptr);
    GameObject::Create("untagged")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), nullptr) << "only a camera tagged MainCamera is the main one";
    Camera* first = MakeCamera({0, 0, -10});
    Camera* second = MakeCamera({0, 0, -20});
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    first->SetEnabled(true);
    // Main keeps its earlier answer, so enabling the older camera again does not win the place
    // back.
    EXPECT_EQ(Camera::Main(), second) << "the main camera stays while it qualifies";
    world->Destroy(second->GetGameObject());
    Frames(1);
    EXPECT_EQ(Camera::Main(), first);
}

} // namespace
