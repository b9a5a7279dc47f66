#include "game/play/fireworks_placement.h"

#include "platform/camera/camera.h"
#include "platform/fx/particle_system.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

using engine::Rect;

namespace {

/// The burst's rectangle on the screen around `c`, for a reach of `r` pixels (x each side, y
/// above, z below).
Rect Around(glm::vec2 c, glm::vec3 r) { return Rect::MinMax({c.x - r.x, c.y - r.z}, {c.x + r.x, c.y + r.y}); }

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.Max().x && b.x < a.Max().x && a.y < b.Max().y && b.y < a.Max().y;
}

/// `c` moved as little as needed for the burst to lie inside `space`; centred on an axis where
/// the space is too small for it.
glm::vec2 Inside(glm::vec2 c, glm::vec3 r, const Rect& space) {
    const auto keep = [](float v, float lo, float hi) {
        return lo <= hi ? std::clamp(v, lo, hi) : (lo + hi) * 0.5f;
    };
    return {keep(c.x, space.x + r.x, space.Max().x - r.x), keep(c.y, space.y + r.z, space.Max().y - r.y)};
}

} // namespace

glm::vec3 FireworksPlacement::Reach(const engine::GameObject& burst) {
    glm::vec3 reach(0.0f);
    for (const auto* system : burst.GetComponentsInChildren<engine::ParticleSystem>(true)) {
        const float life = system->startLifetime, speed = system->startSpeed;
        const float g = engine::ParticleSystem::GRAVITY * system->gravityModifier;
        float grow = 1;
        if (system->sizeOverLifetime.enabled)
            grow = std::max({grow, system->sizeOverLifetime.start, system->sizeOverLifetime.end});
        const float edge = system->radius + system->startSize * grow * 0.5f;
        // The furthest a particle gets along a line it starts along, pulled along it by `a`
        // (against it where negative, until it stops).
        const auto travel = [life, speed](float a) {
            const float t = a >= 0 ? life : std::min(life, speed / -a);
            return speed * t + 0.5f * a * t * t;
        };
        const float up = travel(-g), down = travel(g);
        const glm::vec3 offset = system->GetTransform()->Position() - burst.GetTransform()->Position();
        reach = glm::max(reach, glm::vec3(speed * life + std::abs(offset.x), up + offset.y, down - offset.y) +
                                    glm::vec3(edge));
    }
    return reach;
}

void FireworksPlacement::Place() {
    engine::Camera* camera = framing ? framing->GetComponent<engine::Camera>() : nullptr;
    Rect model;
    if (!camera || camera->orthographicSize <= 0 || !framing->FramedRect(model)) return;
    const Rect view = camera->PixelRect();
    const float pixelsPerUnit = view.height / (2 * camera->orthographicSize);
    Rect space = view;
    if (framing->HasArea()) {
        const Rect& area = framing->Area();
        space = Rect::MinMax(glm::max(view.Min(), area.Min()), glm::min(view.Max(), area.Max()));
    }
    Rect box;
    const bool boxed = panel && panel->Plan(box);
    if (reach_.size() != bursts.size()) {
        // What a burst can throw does not change while it plays: measured once, not every frame.
        reach_.clear();
        for (const auto& burst : bursts) reach_.push_back(burst ? Reach(*burst) : glm::vec3(0.0f));
    }
    for (size_t i = 0; i < bursts.size() && i < spots.size(); ++i) {
        if (!bursts[i]) continue;
        engine::Transform* burst = bursts[i]->GetTransform();
        const glm::vec3 r = (reach_[i] + glm::vec3(margin)) * pixelsPerUnit;
        const glm::vec2 wanted = model.Min() + spots[i] * model.Size();
        glm::vec2 c = Inside(wanted, r, space);
        if (boxed && Overlap(Around(c, r), box)) {
            // Beside the box on whichever side keeps the burst nearest its spot (a pixel clear,
            // so that rounding does not leave it touching).
            const glm::vec3 clear = r + glm::vec3(1.0f);
            const glm::vec2 sides[] = {{box.x - clear.x, c.y},
                                       {box.Max().x + clear.x, c.y},
                                       {c.x, box.Max().y + clear.z},
                                       {c.x, box.y - clear.y}};
            float best = -1;
            for (glm::vec2 side : sides) {
                const glm::vec2 at = Inside(side, r, space);
                const float d = glm::distance(at, wanted);
                if (Overlap(Around(at, r), box) || (best >= 0 && d >= best)) continue;
                best = d;
                c = at;
            }
        }
        const glm::vec3 now = burst->Position();
        const glm::vec3 to = camera->ScreenToWorldPoint({c.x, c.y, camera->WorldToScreenPoint(now).z});
        // Only a move is written: every cache of world poses would redo its work.
        if (glm::distance(to, now) > 1e-4f) burst->SetPosition(to);
    }
}

namespace {
bool CheckSpots(const FireworksPlacement& f, engine::LoadContext& ctx) {
    if (f.spots.size() == f.bursts.size()) return true;
    engine::LoadContext::Scope scope(ctx, "spots");
    return ctx.Fail("must hold one point for each of the " + std::to_string(f.bursts.size()) +
                    " bursts, not " + std::to_string(f.spots.size()));
}
} // namespace

SNAPFIT_REGISTER(FireworksPlacement, void) {
    t.Field("framing", &FireworksPlacement::framing)
        .Field("panel", &FireworksPlacement::panel)
        .Field("bursts", &FireworksPlacement::bursts)
        .Field("spots", &FireworksPlacement::spots)
        .Field("margin", &FireworksPlacement::margin, engine::FieldRange::Between(0, 100))
        .Check(&CheckSpots);
}
