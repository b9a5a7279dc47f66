#pragma once

#include "platform/object/component.h"
#include "platform/object/ref.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/snap_list.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

/// On the card bar: sizes it for the screen it is on. A phone's bar is left as authored (the
/// canvas's scale makes its cards a thumb's width) unless its cards would be less than
/// `minimumDp` across (a dense phone, or one on its side): it is then scaled up to that. On a
/// larger screen (a diagonal of more
/// than `largeScreenInches`: a tablet's or a desktop's) the whole bar is scaled so that a card
/// measures from `smallestMillimetres` to `largestMillimetres` across on the screen (from its
/// density; as authored when it does already) and never less than `minimumDp`, and the bar is
/// only as wide as its row of cards and `sideMargin` each side, centred at the bottom. A bar
/// grown taller than authored raises the bottom of `modelArea` (the model's part of the
/// screen) as much, so the model keeps clear of it.
///
/// The row is the one the strip was filled with (four cards until it is first filled): the bar
/// keeps its width while cards leave it, and takes the width of the next fill once it has been
/// hidden. The bar's scale is this component's: an animated scale of the bar does not show.
class StripSizing final : public engine::Component {
    SNAPFIT_OBJECT(StripSizing)
public:
    /// Before the strip's update, which lays the cards out again when its width changed.
    static constexpr int EXECUTION_ORDER = -10;
    /// The most cards a strip holds (one per piece type).
    static constexpr int MOST_CARDS = 4;

    /// The strip of cards on the bar: its panel size and spacing are the cards' own.
    engine::Ref<engine::SnapList> strip;
    /// The model's part of the screen, above the bar (optional).
    engine::Ref<engine::RectTransform> modelArea;
    float smallestMillimetres = 10;
    float largestMillimetres = 13;
    float minimumDp = 48;
    float largeScreenInches = 6.5f;
    /// Canvas units from the bar's side to the first card, at the bar's authored scale.
    float sideMargin = 60;

    void Awake() override;
    void Update() override { Fit(); }
    /// Sizes the bar for the current screen now.
    void Fit();
    /// The bar's scale over its authored one (1 on a phone).
    float CardScale() const { return scale_; }

private:
    glm::vec2 authoredAnchorMin_{0.0f}, authoredAnchorMax_{0.0f}, authoredSize_{0.0f}, authoredAreaMin_{0.0f};
    glm::vec3 authoredScale_{1.0f};
    int rowCards_ = 0;
    float scale_ = 1;
};
