#pragma once

#include "platform/assets/template.h"
#include "platform/ui/graphic.h"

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

    static void Describe(TypeBuilder<Image>& t);

protected:
    void FillMesh(UiMesh& mesh) override;

private:
    Ref<Sprite> sprite_;
    bool preserveAspect_ = false;
};

} // namespace engine
