#include "platform/render/mesh_renderer.h"
#include "platform/object/reflect.h"

namespace engine {
namespace {

bool CheckRenderer(const MeshRenderer& r, LoadContext& ctx) {
    if (!(r.size.x > 0 && r.size.y > 0 && r.size.z > 0)) {
        LoadContext::Scope scope(ctx, "size");
        return ctx.Fail("every extent must be more than 0");
    }
    if (!(r.opacity >= 0 && r.opacity <= 1)) {
        LoadContext::Scope scope(ctx, "opacity");
        return ctx.Fail("must lie from 0 to 1");
    }
    return true;
}

} // namespace

SNAPFIT_REGISTER(MeshRenderer, void) {
    t.Field("mesh", &MeshRenderer::mesh)
        .Field("color", &MeshRenderer::color)
        .Field("size", &MeshRenderer::size)
        .Field("opacity", &MeshRenderer::opacity, FieldRange::Between(0, 1))
        .Field("transparent", &MeshRenderer::transparent)
        .Field("lit", &MeshRenderer::lit)
        .Check(&CheckRenderer);
}

} // namespace engine
