/*
 * Scales the strip of cards to suit the physical size of the screen. Awake records the authored
 * layout, and Fit works from those values, not from the current ones, so repeated calls don't
 * compound; Awake therefore has to come first. On a large screen a card is held between two sizes
 * in millimetres and the bar is centred at the width of its row, while a minimum card size applies
 * on every screen. The area given to the model is then raised by the height the bar has gained.
 */
#include "game/ui/strip_sizing.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"
#include "platform/time/screen.h"
#include "platform/ui/panel_animator.h"

#include <algorithm>
#include <cmath>

using engine::RectTransform;

namespace {
constexpr float MILLIMETRES_PER_INCH = 25.4f;
constexpr float DP_PER_INCH = 160;
} // namespace

void StripSizing::Awake() {
    if (const auto* bar = GetComponent<RectTransform>()) {
        authoredAnchorMin_ = bar->AnchorMin();
        authoredAnchorMax_ = bar->AnchorMax();
        authoredSize_ = bar->SizeDelta();
    }
    authoredScale_ = GetTransform()->LocalScale();
    if (modelArea) authoredAreaMin_ = modelArea->OffsetMin();
}

void StripSizing::Fit() {
    auto* bar = GetComponent<RectTransform>();
    const engine::Transform* parent = GetTransform()->Parent();
    if (bar == nullptr || parent == nullptr || !strip) return;
    const int cards = strip->NumberOfPanels();
    if (const auto* animator = GetComponent<engine::PanelAnimator>();
        animator && animator->GetState() == engine::PanelAnimator::State::Hidden)
        rowCards_ = 0; // away: the next fill sets the row
    // While the bar is not hidden the count only grows: a row of 5 that drops to 4 cards keeps the
    // width of 5, so the bar doesn't narrow as cards leave.
    rowCards_ = std::max(rowCards_, cards);

    const float dpi = engine::Screen::Dpi();
    const auto width = static_cast<float>(engine::Screen::Width()),
               height = static_cast<float>(engine::Screen::Height());
    const float unit = parent->LossyScale().x * authoredScale_.x; // screen pixels per bar unit, as authored
    const float card = strip->panelSize.x;
    // Both dpi and the card's authored pixel size are divisors below. Returning here leaves the
    // bar as it was.
    if (dpi <= 0 || unit <= 0 || card <= 0) return; // nothing to measure a card by
    // The diagonal in inches: 1536 by 2048 pixels at 264 dpi is 2560 / 264, about 9.7.
    const bool large = std::hypot(width, height) / dpi > largeScreenInches;

    glm::vec2 anchorMin = authoredAnchorMin_, anchorMax = authoredAnchorMax_, size = authoredSize_;
    const float authored = card * unit, perMillimetre = dpi / MILLIMETRES_PER_INCH;
    float wanted = authored;
    if (large) {
        // The two limits are range-checked separately, so the smallest may exceed the largest. The
        // max keeps the bounds in order, as std::clamp requires, and the smallest then wins.
        wanted = std::clamp(authored, smallestMillimetres * perMillimetre,
                            std::max(smallestMillimetres, largestMillimetres) * perMillimetre);
        const auto row = static_cast<float>(rowCards_ > 0 ? rowCards_ : MOST_CARDS);
        // With both anchors at one x, the size is the bar's whole width and not an addition to its
        // parent's.
        anchorMin.x = anchorMax.x = 0.5f;
        // In bar units, before scaling: 4 cards of 200 with spacing 20 and margins of 30 make 800
        // + 60 + 60 = 920.
        size.x = row * card + (row - 1) * strip->spacing + 2 * sideMargin;
    }
    // Every screen, a phone's too (a dense one, or one on its side), keeps a card pressable.
    const float scale = std::max(wanted, minimumDp / DP_PER_INCH * dpi) / authored;
    // The minimum is applied after the clamp, so it beats the largest size too. A minimum of 48 dp
    // at 320 dpi is 96 pixels; a card authored at 80 pixels gets scale 1.2.
    scale_ = scale;
    // Each value is written only when it differs, so a Fit that finds nothing new sets nothing.
    if (bar->AnchorMin() != anchorMin) bar->SetAnchorMin(anchorMin);
    if (bar->AnchorMax() != anchorMax) bar->SetAnchorMax(anchorMax);
    if (bar->SizeDelta() != size) bar->SetSizeDelta(size);
    const glm::vec3 scaled(authoredScale_.x * scale, authoredScale_.y * scale, authoredScale_.z);
    if (GetTransform()->LocalScale() != scaled) GetTransform()->SetLocalScale(scaled);
    if (modelArea) {
        // The bar grows up from its bottom edge, which its pivot keeps in place.
        const float taller =
            std::max(0.0f, (scale - 1) * authoredSize_.y * authoredScale_.y * (1 - bar->Pivot().y));
        // With scale 1.5, an authored height of 200 at scale 1 and a pivot at the bottom, the
        // area's lower edge rises by 100. A bar scaled below 1 leaves it where it was authored.
        const glm::vec2 areaMin(authoredAreaMin_.x, authoredAreaMin_.y + taller);
        if (modelArea->OffsetMin() != areaMin) modelArea->SetOffsetMin(areaMin);
    }
}

SNAPFIT_REGISTER(StripSizing, void) {
    t.Field("strip", &StripSizing::strip)
        .Field("modelArea", &StripSizing::modelArea)
        .Field("smallestMillimetres", &StripSizing::smallestMillimetres, engine::FieldRange::Between(1, 100))
        .Field("largestMillimetres", &StripSizing::largestMillimetres, engine::FieldRange::Between(1, 100))
        .Field("minimumDp", &StripSizing::minimumDp, engine::FieldRange::Between(0, 1000))
        .Field("largeScreenInches", &StripSizing::largeScreenInches, engine::FieldRange::Between(0, 1000))
        .Field("sideMargin", &StripSizing::sideMargin, engine::FieldRange::Between(0, 10000));
}
