/*
 * Registers a MeshRenderer's fields by name and refuses values outside their limits.
 * CheckRenderer, attached to the registration, sees the whole object, so it can weigh one field
 * against another: size first, then opacity, rounding and tube, and last CheckProfile. The first
 * failure ends the check, and the LoadContext::Scope opened before a Fail ties it to the field or
 * index concerned.
 */
#include "platform/render/mesh_renderer.h"
#include "platform/base/file_bytes.h"
#include "platform/object/reflect.h"

#include <algorithm>
#include <string>

namespace engine {
namespace {

/// Bounds the mesh a profile makes (two rings a point at most) within 16-bit indices.
constexpr size_t MOST_PROFILE_POINTS = 256;

bool CheckProfile(const MeshRenderer& r, LoadContext& ctx) {
    LoadContext::Scope scope(ctx, "profile");
    // Any other mesh passes with an empty profile and fails with a filled one, so the checks below
    // deal with a Lathe alone.
    if (r.mesh != PrimitiveMesh::Lathe) return r.profile.empty() || ctx.Fail("only a Lathe has a profile");
    if (r.profile.size() < 2)
        return ctx.Fail("a Lathe needs at least 2 (radius, height) points, got " +
                        std::to_string(r.profile.size()));
    if (r.profile.size() > MOST_PROFILE_POINTS)
        return ctx.Fail("a Lathe takes at most " + std::to_string(MOST_PROFILE_POINTS) + " points, got " +
                        std::to_string(r.profile.size()));
    bool offAxis = false;
    for (size_t i = 0; i < r.profile.size(); ++i) {
        const glm::vec2 p = r.profile[i];
        LoadContext::Scope point(ctx, i);
        if (!(p.x >= 0 && p.x <= 0.5f)) {
            LoadContext::Scope radius(ctx, size_t{0});
            return ctx.Fail("a radius must lie from 0 to 0.5 (the unit size; `size` scales it)");
        }
        if (!(p.y >= -0.5f && p.y <= 0.5f)) {
            LoadContext::Scope height(ctx, size_t{1});
            return ctx.Fail("a height must lie from -0.5 to 0.5 (the unit size; `size` scales it)");
        }
        // Only neighbours are compared, and exactly: a step of no length has no direction to take
        // a normal from. An outline may still return to an earlier point.
        if (i > 0 && p == r.profile[i - 1]) return ctx.Fail("the same point as the one before");
        offAxis = offAxis || p.x > 0;
    }
    // Points (0, -0.5) and (0, 0.5) each pass the range checks, yet turned about the axis they
    // sweep no area.
    return offAxis || ctx.Fail("every point lies on the axis: the shape would have no surface");
}

bool CheckRenderer(const MeshRenderer& r, LoadContext& ctx) {
    // Written as "not in range" so that NaN, which fails every comparison, is refused too; the
    // checks below keep this form.
    if (!(r.size.x > 0 && r.size.y > 0 && r.size.z > 0)) {
        LoadContext::Scope scope(ctx, "size");
        return ctx.Fail("every extent must be more than 0");
    }
    if (!(r.opacity >= 0 && r.opacity <= 1)) {
        LoadContext::Scope scope(ctx, "opacity");
        return ctx.Fail("must lie from 0 to 1");
    }
    if (r.mesh == PrimitiveMesh::RoundedBox) {
        // Size (2, 1, 0.4) allows a rounding up to 0.2. The size check above has already made this
        // limit positive.
        const float most = 0.5f * std::min({r.size.x, r.size.y, r.size.z});
        if (!(r.rounding >= 0 && r.rounding <= most)) {
            LoadContext::Scope scope(ctx, "rounding");
            return ctx.Fail("must lie from 0 to half the smallest extent of size (" + ShortNumber(most) +
                            ")");
        }
    }
    // Applies whatever the mesh is, so even a Box needs a positive tube.
    if (!(r.tube > 0)) {
        LoadContext::Scope scope(ctx, "tube");
        return ctx.Fail("must be more than 0 (a fraction of the outer radius)");
    }
    return CheckProfile(r, ctx);
}

} // namespace

SNAPFIT_REGISTER(MeshRenderer, void) {
    t.Field("mesh", &MeshRenderer::mesh)
        .Field("color", &MeshRenderer::color)
        .Field("size", &MeshRenderer::size)
        .Field("opacity", &MeshRenderer::opacity, FieldRange::Between(0, 1))
        .Field("transparent", &MeshRenderer::transparent)
        .Field("additive", &MeshRenderer::additive)
        .Field("lit", &MeshRenderer::lit)
        .Field("rounding", &MeshRenderer::rounding, FieldRange::NonNegative())
        .Field("tube", &MeshRenderer::tube, FieldRange::Between(0, 0.5))
        .Field("profile", &MeshRenderer::profile)
        .Check(&CheckRenderer);
}

} // namespace engine
