#include "platform/ui/image.h"

#include "platform/ui/rect_transform.h"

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

void Image::FillMesh(UiMesh& mesh) {
    Rect r = GetRectTransform()->GetRect();
    const Sprite* s = sprite_.Get();
    if (preserveAspect_ && s != nullptr && s->width > 0 && s->height > 0 && r.width > 0 && r.height > 0) {
        const float spriteAspect = static_cast<float>(s->width) / static_cast<float>(s->height);
        const glm::vec2 c = r.Center();
        if (r.width / r.height > spriteAspect)
            r.width = r.height * spriteAspect;
        else
            r.height = r.width / spriteAspect;
        r.x = c.x - r.width * 0.5f;
        r.y = c.y - r.height * 0.5f;
    }
    mesh.AddQuad(r, color_);
}

void Image::Describe(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite_).Field("preserveAspect", &Image::preserveAspect_);
}

SNAPFIT_REGISTER(Image, Graphic) {
    Image::Describe(t);
}

} // namespace engine
