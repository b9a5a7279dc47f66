// The shapes as an offscreen window draws them.
#include "platform/app/window.h"
#include "platform/camera/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_stats.h"
#include "platform/render/renderer.h"
#include "platform/time/screen.h"
#include "testkit/engine/headless.h"

#include <GLES3/gl3.h>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace engine;

namespace {

class Drawing : public testkit::Headless {
protected:
    static constexpr int WIDTH = 96, HEIGHT = 64;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        if (!window_.Open("test", WIDTH, HEIGHT, error)) GTEST_SKIP() << "no window: " << error;
        Screen::Set(window_.DrawableWidth(), window_.DrawableHeight(), 96);
        auto* go = GameObject::Create("Main Camera");
        go->tag = Camera::MAIN_CAMERA_TAG;
        go->GetTransform()->SetPosition({0, 0, -10});
        go->AddComponent<Camera>()->orthographicSize = 2;
    }

    MeshRenderer* AddShape(PrimitiveMesh mesh, glm::vec3 at, glm::vec3 scale) {
        auto* go = GameObject::Create("shape");
        go->GetTransform()->SetPosition(at);
        go->GetTransform()->SetLocalScale(scale);
        auto* m = go->AddComponent<MeshRenderer>();
        m->mesh = mesh;
        m->color = Color{1, 1, 1, 1};
        return m;
    }

    /// The red of the pixel at (x, y) of the picture, in pixels from the top left.
    int RedAt(const std::vector<unsigned char>& rgba, int width, int x, int y) {
        return rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }

    Window window_;
};

TEST_F(Drawing, EveryShapeShowsTheFaceTowardsTheViewerMirroredOrNot) {
    // White shapes lit from the upper left and in front: the face towards the viewer takes the
    // light (about 207 of 255), its far side inside would take only the ambient (about 143). A
    // mirroring scale turns a mesh's winding round, which must not cull its front instead.
    struct Row {
        const char* what;
        PrimitiveMesh mesh;
        glm::vec3 scale;
    };
    const Row rows[] = {{"box", PrimitiveMesh::Box, {1, 1, 1}},
                        {"box mirrored in x", PrimitiveMesh::Box, {-1, 1, 1}},
                        {"box mirrored in x and y", PrimitiveMesh::Box, {-1, -1, 1}},
                        {"rounded box mirrored in z", PrimitiveMesh::RoundedBox, {1, 1, -1}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MeshRenderer* shape = AddShape(row.mesh, {0, 0, 0}, row.scale);
        Renderer renderer(*world, {});
        renderer.OnDraw();
        int width = 0, height = 0;
        const std::vector<unsigned char> picture = renderer.ReadPixels(width, height);
        ASSERT_EQ(picture.size(), static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        EXPECT_NEAR(RedAt(picture, width, width / 2, height / 2), 207, 12);
        world->DestroyImmediate(shape->GetGameObject());
    }
}

TEST_F(Drawing, AnAdditiveShapeAddsLightThatFadesFromItsMiddleToNothingAtItsOutline) {
    // A dim red glow over a grey background: the grey stays under it (light is added, nothing
    // is covered) and the added red falls off as (1 - r²)² across the sphere, 16 pixels round.
    Camera::Main()->backgroundColor = Color{0.5f, 0.5f, 0.5f, 1};
    MeshRenderer* glow = AddShape(PrimitiveMesh::Sphere, {0, 0, 0}, {2, 2, 2});
    glow->color = Color{0.4f, 0, 0, 1};
    glow->additive = true;
    Renderer renderer(*world, {});
    renderer.OnDraw();
    int width = 0, height = 0;
    const std::vector<unsigned char> picture = renderer.ReadPixels(width, height);
    const int cx = width / 2, cy = height / 2;
    const auto at = [&](int dx) { return picture.data() + (static_cast<size_t>(cy) * width + cx + dx) * 4; };
    EXPECT_NEAR(at(0)[1], 128, 3) << "the background shows through unchanged";
    int last = 256;
    for (int dx = 0; dx <= 20; dx += 2) {
        const float r = std::min(1.0f, static_cast<float>(dx) / 16.0f);
        const float added = 0.4f * 255 * (1 - r * r) * (1 - r * r);
        EXPECT_NEAR(at(dx)[0], 128 + added, 10) << dx << " pixels from the middle";
        EXPECT_LE(at(dx)[0], last) << "no brighter further out";
        last = at(dx)[0];
    }
}

// An error the GL holds when a pass ends is counted, and the first of each kind is logged once,
// naming the pass.
TEST_F(Drawing, GlErrorsAreCountedAndTheFirstOfEachKindIsLogged) {
    AddShape(PrimitiveMesh::Box, {0, 0, 0}, {1, 1, 1});
    Renderer renderer(*world, {});
    renderer.OnDraw();
    const uint64_t before = RenderStats::GlErrors();
    EXPECT_EQ(log.Count(LogLevel::Warning, "GL_INVALID"), 0) << "a clean frame has none";
    glEnable(0x7fff); // no such capability
    renderer.OnDraw();
    glEnable(0x7fff);
    renderer.OnDraw();
    glLineWidth(-1); // a width must be positive
    renderer.OnDraw();
    EXPECT_EQ(RenderStats::GlErrors() - before, 3u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "renderer: GL_INVALID_ENUM by the end of a camera's scene"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "renderer: GL_INVALID_VALUE by the end of a camera's scene"), 1);
    renderer.OnDraw();
    EXPECT_EQ(RenderStats::GlErrors() - before, 3u) << "the flags were read and cleared";
}

} // namespace
