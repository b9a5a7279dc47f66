/*
 * Gathers the world's contact shadows into a single indexed draw. Draw rebuilds the vertex and
 * index lists on each call, putting the corners in world space on the CPU, then uploads both lists
 * to buffers made by the constructor. The fragment shader shapes each quad into a soft ellipse
 * from its uv alone. Shadows without opacity or a footprint add no geometry.
 */
#include "platform/render/shadow_pass.h"

#include "platform/object/transform.h"
#include "platform/render/contact_shadow.h"
#include "platform/render/gl_program.h"
#include "platform/render/quad_shaders.h"
#include "platform/render/render_stats.h"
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
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0;
    GLint uTransform = -1;
};

ShadowPass::ShadowPass() : gl_(std::make_unique<Gl>()) {
    Gl& g = *gl_;
    g.program = LinkProgram(quad_shaders::VS, SHADOW_FS, "the shadow shader");
    g.uTransform = glGetUniformLocation(g.program, "uTransform");
    quad_shaders::MakeVertexArray(g.vao, g.vbo, &g.ibo);
}

// Defined here because unique_ptr needs the complete Gl type to destroy it, and the header only
// declares it.
ShadowPass::~ShadowPass() {
    Gl& g = *gl_;
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteProgram(g.program);
}

void ShadowPass::Draw(const World& world, const glm::mat4& viewProjection) {
    const auto* shadows = world.GetSystem<ContactShadows>();
    if (!shadows || shadows->All().empty()) return;
    vertices_.clear();
    indices_.clear();
    for (const ContactShadow* shadow : shadows->All()) {
        glm::vec3 centre;
        glm::vec2 radii;
        // centre and radii are read only after Footprint returns true.
        if (shadow->opacity <= 0 || !shadow->Footprint(centre, radii)) continue;
        const glm::mat4& toWorld = shadow->GetTransform()->LocalToWorld();
        const Color c{shadow->color.r, shadow->color.g, shadow->color.b, shadow->opacity};
        // Counts the vertices already stored, so FLOATS must equal the nine floats pushed per
        // corner: the second shadow starts at 36 / 9 = 4 and uses indices 4, 5, 6, 6, 7, 4.
        const auto base = static_cast<unsigned short>(vertices_.size() / quad_shaders::FLOATS);
        for (int corner = 0; corner < 4; ++corner) {
            // Corners run round the rim as (0,0), (1,0), (1,1), (0,1), so the two triangles share
            // the diagonal from corner 0 to corner 2.
            const glm::vec2 uv(corner == 1 || corner == 2 ? 1.0f : 0.0f, corner >= 2 ? 1.0f : 0.0f);
            const glm::vec3 local = centre + glm::vec3((uv.x * 2 - 1) * radii.x, 0, (uv.y * 2 - 1) * radii.y);
            const glm::vec3 p = toWorld * glm::vec4(local, 1.0f);
            vertices_.insert(vertices_.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, uv.x, uv.y});
        }
        indices_.insert(indices_.end(),
                        {base, static_cast<unsigned short>(base + 1), static_cast<unsigned short>(base + 2),
                         static_cast<unsigned short>(base + 2), static_cast<unsigned short>(base + 3), base});
    }
    // Every shadow may have been skipped; GL state is then left untouched.
    if (indices_.empty()) return;
    Gl& g = *gl_;
    glUseProgram(g.program);
    glUniformMatrix4fv(g.uTransform, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
                 GL_STREAM_DRAW);
    // The element buffer binding belongs to the bound vertex array, so this must follow
    // glBindVertexArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(unsigned short)),
                 indices_.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Alpha takes a source factor of one so that an opaque target stays opaque: 0.5 over 1 gives
    // 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_SHORT, nullptr);
    RenderStats::CountDrawCall();
}

} // namespace engine
