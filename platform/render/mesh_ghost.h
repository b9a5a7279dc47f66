#pragma once

#include "platform/object/component.h"
#include "platform/object/reflect.h"

namespace engine {

/// On an object whose MeshRenderers (its own and its descendants') stand in for something
/// missing: they are drawn darkened towards `tint` and partly transparent, front surfaces only,
/// so overlapping shapes read as one silhouette. `highlight` (0..1, set while it matters)
/// lifts them towards `glow` and makes them more opaque.
class MeshGhost final : public Component {
    SNAPFIT_OBJECT(MeshGhost)
public:
    Color tint{0.1f, 0.12f, 0.2f, 1};
    /// How far the colours go towards `tint`.
    float darken = 0.55f;
    float opacity = 0.5f;
    Color glow{1.0f, 0.93f, 0.55f, 1};
    float highlight = 0;

    /// The ghost an object's renderers belong to: the nearest enabled one on it or above it.
    static const MeshGhost* Of(const GameObject& object);
};

/// On the root of something carried under a finger (a piece being dragged): while its object
/// has no parent, its MeshRenderers are drawn after the UI, over everything, with a soft
/// shadow below them. Once it is placed under another object it draws with the scene again.
class DrawOver final : public Component {
    SNAPFIT_OBJECT(DrawOver)
public:
    /// The shadow's offset from the shape's centre, in world units (x right, y up on screen).
    float shadowDrop = 0.22f;
    float shadowOpacity = 0.28f;

    /// The DrawOver an object's renderers are drawn by now: on the object or above it, on a root.
    static const DrawOver* Of(const GameObject& object);
};

} // namespace engine
