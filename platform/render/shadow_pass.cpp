#include "platform/render/shadow_pass.h"

#include "platform/object/transform.h"
#include "platform/render/contact_shadow.h"
#include "platform/render/gl_program.h"
#include "platform/render/quad_batch.h"
#include "platform/render/quad_shaders.h"
#include "platform/world/world.h"

#include <GLES3/gl3.h>

#include <glm/gtc/type_ptr.hpp>

namespace engine {
namespace {

// A blurred ellipse: as dark as it gets inside the footprint's middle, fading from well inside
// the shapes' edge (where the ground meets them) to nothing at the rim.
const char* SHADOW_FS = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.45, 1.0, r)));
})";

} // namespace

struct ShadowPass::Gl {
    GLuint program = 0;
    GLint uTransform = -1;
    QuadBatch batch;
};

ShadowPass::ShadowPass() : gl_(std::make_unique<Gl>()) {
    Gl& g = *gl_;
    g.program = LinkProgram(quad_shaders::VS, SHADOW_FS, "the shadow shader");
    g.uTransform = glGetUniformLocation(g.program, "uTransform");
}

ShadowPass::~ShadowPass() {
    Gl& g = *gl_;
    glDeleteProgram(g.program);
}

void ShadowPass::Draw(const World& world, const glm::mat4& viewProjection) {
    const auto* shadows = world.GetSystem<ContactShadows>();
    if (!shadows || shadows->All().empty()) return;
    Gl& g = *gl_;
    g.batch.Clear();
    // The footprint's corners round it, with the texture coordinates the fragment shader
    // measures the blur from.
    const std::array<glm::vec2, 4> uv{glm::vec2{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const ContactShadow* shadow : shadows->All()) {
        glm::vec3 centre;
        glm::vec2 radii;
        if (shadow->opacity <= 0 || !shadow->Footprint(centre, radii)) continue;
        const Color c{shadow->color.r, shadow->color.g, shadow->color.b, shadow->opacity};
        std::array<glm::vec3, 4> corners;
        for (size_t corner = 0; corner < 4; ++corner)
            corners[corner] =
                centre + glm::vec3((uv[corner].x * 2 - 1) * radii.x, 0, (uv[corner].y * 2 - 1) * radii.y);
        g.batch.Quad(shadow->GetTransform()->LocalToWorld(), corners, c, uv);
    }
    if (g.batch.Empty()) return;
    glUseProgram(g.program);
    glUniformMatrix4fv(g.uTransform, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    g.batch.Draw();
}

} // namespace engine
