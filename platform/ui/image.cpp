/*
 * Turns a sprite and a rectangle into quads for the UI mesh. FillMesh starts from the
 * RectTransform's rectangle and adds either one quad, shrunk to the sprite's aspect when asked, or
 * up to nine through FillSliced. The setters return early when nothing changes; otherwise they
 * only store the value and mark the graphic dirty, and none of them builds geometry itself.
 */
#include "platform/ui/image.h"

#include "platform/object/reflect.h"
#include "platform/ui/rect_transform.h"

#include <glm/common.hpp>

namespace engine {

void Image::SetSprite(Sprite* sprite) {
    if (sprite_.Get() == sprite) return;
    sprite_.Reset(sprite);
    SetAllDirty();
}

void Image::SetPreserveAspect(bool preserve) {
    if (preserveAspect_ == preserve) return;
    preserveAspect_ = preserve;
    SetVerticesDirty();
}

void Image::SetBorder(const glm::vec4& border, float borderScale) {
    if (border_ == border && borderScale_ == borderScale) return;
    border_ = border;
    borderScale_ = borderScale;
    SetVerticesDirty();
}

void Image::FillSliced(UiMesh& mesh, const Rect& r, const Sprite& sprite) const {
    // Negative borders count as zero, so the cuts cannot fall outside the rectangle or the sprite.
    const glm::vec4 b = glm::max(border_, glm::vec4(0.0f));
    float left = b.x * borderScale_, bottom = b.y * borderScale_, right = b.z * borderScale_,
          top = b.w * borderScale_;
    // Borders too wide shrink in proportion: 30 and 10 in a width of 20 give a fit of 0.5, so 15
    // and 5, and the middle column vanishes.
    if (left + right > r.width) {
        const float fit = r.width / (left + right);
        left *= fit;
        right *= fit;
    }
    if (bottom + top > r.height) {
        const float fit = r.height / (bottom + top);
        bottom *= fit;
        top *= fit;
    }
    const auto w = static_cast<float>(sprite.width), h = static_cast<float>(sprite.height);
    const float xs[4] = {r.x, r.x + left, r.x + r.width - right, r.x + r.width};
    const float ys[4] = {r.y, r.y + bottom, r.y + r.height - top, r.y + r.height};
    // Texture cuts come from the unscaled border in sprite pixels, so a shrunken border still
    // shows its whole strip. The divisions need a sprite of nonzero size, which FillMesh checks
    // first.
    const float us[4] = {0, b.x / w, 1 - b.z / w, 1};
    const float vs[4] = {0, b.y / h, 1 - b.w / h, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue; // an edge of no width
            mesh.AddQuad(Rect::MinMax({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}), color_,
                         Rect::MinMax({us[i], vs[j]}, {us[i + 1], vs[j + 1]}));
        }
}

void Image::FillMesh(UiMesh& mesh) {
    Rect r = GetRectTransform()->GetRect();
    const Sprite* s = sprite_.Get();
    if (preserveAspect_ && s != nullptr && s->width > 0 && s->height > 0 && r.width > 0 && r.height > 0) {
        const float spriteAspect = static_cast<float>(s->width) / static_cast<float>(s->height);
        const glm::vec2 c = r.Center();
        // A 200x100 sprite in a 300x100 rectangle: 3 exceeds 2, so the width becomes 200 and x
        // moves in by 50.
        if (r.width / r.height > spriteAspect)
            r.width = r.height * spriteAspect;
        else
            r.height = r.width / spriteAspect;
        r.x = c.x - r.width * 0.5f;
        r.y = c.y - r.height * 0.5f;
    }
    const bool sliced = border_.x > 0 || border_.y > 0 || border_.z > 0 || border_.w > 0;
    // Preserving the aspect wins over the border: with both set, the sprite is drawn as one quad.
    if (sliced && !preserveAspect_ && s != nullptr && s->width > 0 && s->height > 0) {
        FillSliced(mesh, r, *s);
        return;
    }
    mesh.AddQuad(r, color_);
}

void Image::Describe(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite_)
        .Field("preserveAspect", &Image::preserveAspect_)
        .Field("border", &Image::border_)
        .Field("borderScale", &Image::borderScale_, FieldRange::Between(0, 100));
}

SNAPFIT_REGISTER(Image, Graphic) { Image::Describe(t); }

} // namespace engine
