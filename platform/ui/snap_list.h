#pragma once

#include "platform/object/component.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/rect_transform.h"

#include <glm/vec2.hpp>
#include <vector>

namespace engine {

/// A horizontal scroll view of panels that snaps a panel to its centre. It sits on the
/// viewport (a RectTransform, usually with an Image so that presses between panels land on
/// it); `content` is a direct child of the viewport and the panels are the content's children,
/// in strip order.
///
/// - Automatic layout places the panels left to right: paddingLeft, then each panel (its own
///   width, or panelSize when set) with `spacing` between them, then paddingRight; each panel
///   anchored at the content's left edge, centred vertically. The content stretches over the
///   viewport's height and is as wide as the panels. Adding and removing panels at run time
///   needs it: without it both log an error and change nothing.
/// - The selected panel is the one the list snaps to. Adding or removing a panel keeps the
///   selected panel selected, at its new position and in its place on the screen, unless it is
///   the one removed (then the panel now at its position, or the new last one, is selected and
///   snapped to). The first panel added to an empty list is selected and centred at once.
/// - GoToNextPanel and GoToPreviousPanel snap to the panel after (before) the panel nearest
///   the centre; at either end they do nothing unless infiniteScrolling is on, which wraps to
///   the other end. (Only stepping wraps; the strip itself does not loop.)
/// - When all the panels fit in the viewport (automatic layout), the row is centred in it
///   whichever panel is selected (at once when a panel is added, gliding when one is removed),
///   and dragging does not scroll it.
/// - Snapping glides the content for snapDuration seconds, easing out.
/// - Dragging a finger over the list scrolls it (the event system's drag, past its threshold),
///   clamped between the first and the last panel centred; on release it snaps to the panel
///   nearest the centre.
class SnapList : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
    SNAPFIT_OBJECT(SnapList)
public:
    Ref<RectTransform> content;
    bool automaticLayout = true;
    /// Canvas units between panels.
    float spacing = 20;
    float paddingLeft = 0;
    float paddingRight = 0;
    /// Every panel's size; a component left at 0 keeps the panels' own size on that axis.
    glm::vec2 panelSize{0, 0};
    /// Selected and centred before the first frame, unless panels were added, removed or
    /// stepped to before then.
    int startingPanel = 0;
    float snapDuration = 0.25f;
    bool infiniteScrolling = false;

    /// Instantiates `panelTemplate` under the content at `index` (0 to the panel count; the
    /// panels from there on move one place right), lays the list out and returns the new panel;
    /// nullptr, with an error logged, for a bad index or without automatic layout.
    GameObject* Add(const GameObject& panelTemplate, int index);
    /// Destroys the panel at `index` at once and lays the list out before returning; false,
    /// with an error logged, for a bad index or without automatic layout.
    bool Remove(int index);

    void GoToNextPanel();
    void GoToPreviousPanel();
    /// Selects the panel (clamped to the list) and snaps to it.
    void GoToPanel(int index, bool instant = false);

    /// The panel objects under the content.
    int NumberOfPanels() const;
    /// The panels in strip order, read from the content as it is now.
    std::vector<GameObject*> Panels() const;
    int SelectedPanel() const { return selected_; }
    /// The panel whose centre is nearest the viewport's centre, or -1 with no panels.
    int CenteredPanel() const;
    bool IsSnapping() const { return snapping_; }
    bool IsDragging() const { return dragging_; }

    /// The content's local x at which panel `index` sits in the viewport's centre (or, when every
    /// panel fits, at which the row is centred).
    float PanelTarget(int index) const;
    /// The content's local x in the viewport.
    float ContentPosition() const;
    /// Places the panels now (automatic layout only).
    void Layout();

    void Start() override;
    void Update() override;
    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;

private:
    struct Kept {
        Ref<GameObject> panel;
        float screenX = 0;
    };
    float PanelCenter(int index) const;
    float ViewportCenter() const;
    void SetContentPosition(float x);
    void SnapTo(int index, bool instant);
    Kept KeepSelected() const;
    /// Puts the kept panel back where it was on the screen (a row that fits: centred, gliding
    /// there when `glide`).
    void Restore(const Kept& kept, bool glide);
    bool Fits() const;
    bool CheckChange(int index, int count, const char* what) const;

    int selected_ = 0;
    bool snapping_ = false;
    float snapFrom_ = 0;
    float snapTo_ = 0;
    float snapElapsed_ = 0;
    bool dragging_ = false;
    float dragStartContent_ = 0;
    float dragStartLocal_ = 0;
    bool changed_ = false; ///< Panels were added, removed or stepped to.
    int laidOutCount_ = -1;
    float laidOutWidth_ = -1;
};

} // namespace engine
