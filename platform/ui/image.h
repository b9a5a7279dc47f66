#pragma once

#include "platform/assets/template.h"
#include "platform/ui/graphic.h"

#include <glm/vec4.hpp>

namespace engine {

/// A sprite (or a plain colour without one) filling its rectangle, tinted by its colour.
class Image : public Graphic {
    SNAPFIT_OBJECT(Image)
public:
    Sprite* GetSprite() const { return sprite_.Get(); }
    void SetSprite(Sprite* sprite);
    bool PreserveAspect() const { return preserveAspect_; }
    /// Fits the sprite inside the rectangle at its own aspect, centred, instead of stretching.
    void SetPreserveAspect(bool preserve);
    /// Nine-slice drawing: the sprite's edges this many of its pixels wide (left, bottom,
    /// right, top) keep their size, `borderScale` canvas units a pixel, while the middle
    /// stretches; so rounded corners stay round on any rectangle. Borders wider than the
    /// rectangle shrink to fit it. All zero (the default) stretches the whole sprite.
    const glm::vec4& Border() const { return border_; }
    void SetBorder(const glm::vec4& border, float borderScale = 1);

    static void Describe(TypeBuilder<Image>& t);

protected:
    void FillMesh(UiMesh& mesh) override;

private:
    void FillSliced(UiMesh& mesh, const Rect& r, const Sprite& sprite) const;

    Ref<Sprite> sprite_;
    bool preserveAspect_ = false;
    glm::vec4 border_{0.0f};
    float borderScale_ = 1;
};

} // namespace engine
