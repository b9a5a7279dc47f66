/*
 * Scrolls by moving the content's local x until a chosen panel's centre meets the viewport's.
 * Layout positions the panels, PanelTarget turns a panel's centre into a content position, and
 * SnapTo either jumps there or records a glide for Update to play. Add and Remove note where the
 * selected panel stands, change the children, lay out and then correct the position; the order
 * matters because centres are read from the live transforms. Dragging stops a glide, moves the
 * content directly and ends in GoToPanel.
 */
#include "platform/ui/snap_list.h"

#include "platform/log/log.h"
#include "platform/object/game_object.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"
#include "platform/tween/tween.h"
#include "platform/world/world.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

int SnapList::NumberOfPanels() const { return content ? content->GetTransform()->ChildCount() : 0; }

std::vector<GameObject*> SnapList::Panels() const {
    std::vector<GameObject*> out;
    if (!content) return out;
    for (Transform* child : content->GetTransform()->Children()) out.push_back(child->GetGameObject());
    return out;
}

float SnapList::PanelCenter(int index) const {
    Transform* t = content ? content->GetTransform()->GetChild(index) : nullptr;
    if (t == nullptr) return 0;
    float center = t->LocalPosition().x;
    // The local position is the pivot's, so the rect's centre is added for a pivot elsewhere: a
    // left pivot, width 200 and scale 0.5 add 50.
    if (auto* rt = t->GetGameObject()->GetComponent<RectTransform>())
        center += rt->GetRect().Center().x * t->LocalScale().x;
    return center;
}

float SnapList::ViewportCenter() const {
    auto* rt = GetComponent<RectTransform>();
    return rt ? rt->GetRect().Center().x : 0.0f;
}

bool SnapList::Fits() const {
    auto* viewport = GetComponent<RectTransform>();
    // The content's width includes the padding when Layout has set it, so a row fits only if its
    // padding does too.
    return automaticLayout && content && viewport && content->GetRect().width <= viewport->GetRect().width;
}

float SnapList::PanelTarget(int index) const {
    // When every panel fits in the view there is nothing to scroll: the row sits centred.
    if (Fits()) return ViewportCenter() - content->GetRect().Center().x;
    // Centres at 100, 320 and 540 with the viewport's centre at 0 give targets -100, -320 and
    // -540.
    return ViewportCenter() - PanelCenter(index);
}

float SnapList::ContentPosition() const {
    return content ? content->GetTransform()->LocalPosition().x : 0.0f;
}

void SnapList::SetContentPosition(float x) {
    RectTransform* rt = content.Get();
    if (rt == nullptr) return;
    const glm::vec2 anchored = rt->AnchoredPosition();
    // Local and anchored x differ by an offset that depends on anchors and pivot, so the anchored
    // value is moved by the local difference. Going from local -100 to -320 takes an anchored 100
    // to -120.
    rt->SetAnchoredPosition({anchored.x + (x - ContentPosition()), anchored.y});
}

int SnapList::CenteredPanel() const {
    const int n = NumberOfPanels();
    if (n == 0) return -1;
    const float position = ContentPosition();
    const float center = ViewportCenter();
    int best = 0;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i) {
        const float d = std::abs(position + PanelCenter(i) - center);
        // The strict comparison gives a tie to the lower index: halfway between panels 0 and 1,
        // the answer is 0.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void SnapList::Layout() {
    RectTransform* c = content.Get();
    if (c == nullptr || !automaticLayout) return;
    auto* viewport = GetComponent<RectTransform>();
    float x = paddingLeft;
    const auto panels = Panels();
    for (size_t i = 0; i < panels.size(); ++i) {
        auto* rt = panels[i]->GetComponent<RectTransform>();
        if (rt == nullptr) rt = panels[i]->AddComponent<RectTransform>();
        if (rt == nullptr) continue;
        rt->SetAnchorMin({0, 0.5f});
        rt->SetAnchorMax({0, 0.5f});
        rt->SetPivot({0.5f, 0.5f});
        glm::vec2 size = rt->SizeDelta();
        // Each axis is overridden separately: {300, 0} sets the width and leaves the panel its own
        // height.
        if (panelSize.x > 0) size.x = panelSize.x;
        if (panelSize.y > 0) size.y = panelSize.y;
        rt->SetSizeDelta(size);
        if (i > 0) x += spacing;
        // The pivot is the panel's middle, hence the half width. Three panels of 200 with spacing
        // 20 and no padding land at 100, 320 and 540, and x ends at 640, the content's width.
        rt->SetAnchoredPosition({x + size.x * 0.5f, 0});
        x += size.x;
    }
    x += paddingRight;
    // Keep the content where it is on the screen while it takes its new shape.
    const float keep = ContentPosition();
    c->SetAnchorMin({0, 0});
    c->SetAnchorMax({0, 1});
    c->SetPivot({0, 0.5f});
    c->SetSizeDelta({x, 0});
    SetContentPosition(keep);
    // Update compares these two with the live values. Since Add and Remove lay out before
    // returning, their changes are not mistaken for outside ones, which would cut their glide
    // short with an instant snap.
    laidOutCount_ = static_cast<int>(panels.size());
    laidOutWidth_ = viewport ? viewport->GetRect().width : 0;
}

void SnapList::SnapTo(int index, bool instant) {
    if (index < 0 || index >= NumberOfPanels()) {
        snapping_ = false;
        return;
    }
    const float target = PanelTarget(index);
    if (instant || snapDuration <= 0) {
        SetContentPosition(target);
        snapping_ = false;
        return;
    }
    // A new glide starts from wherever the content is now, even in the middle of another, and
    // takes the full snapDuration again.
    snapFrom_ = ContentPosition();
    snapTo_ = target;
    snapElapsed_ = 0;
    snapping_ = true;
}

void SnapList::GoToPanel(int index, bool instant) {
    const int n = NumberOfPanels();
    // An empty list returns before changed_ is set, so this call does not stop Start from applying
    // startingPanel.
    if (n == 0) return;
    changed_ = true;
    selected_ = std::clamp(index, 0, n - 1);
    SnapTo(selected_, instant);
}

void SnapList::GoToNextPanel() {
    const int n = NumberOfPanels();
    const int c = CenteredPanel();
    if (c < 0) return;
    if (c + 1 < n)
        GoToPanel(c + 1);
    else if (infiniteScrolling)
        GoToPanel(0);
}

void SnapList::GoToPreviousPanel() {
    const int n = NumberOfPanels();
    const int c = CenteredPanel();
    if (c < 0) return;
    if (c > 0)
        GoToPanel(c - 1);
    else if (infiniteScrolling)
        GoToPanel(n - 1);
}

// Call this before the children change, while selected_ still matches its panel. The panel is kept
// by reference because its index may shift; with no such panel the result is empty and Restore
// does nothing.
SnapList::Kept SnapList::KeepSelected() const {
    Kept k;
    Transform* t = content ? content->GetTransform()->GetChild(selected_) : nullptr;
    if (t == nullptr) return k;
    k.panel = t->GetGameObject();
    k.screenX = ContentPosition() + PanelCenter(selected_);
    return k;
}

void SnapList::Restore(const Kept& kept, bool glide) {
    GameObject* panel = kept.panel.Get();
    if (panel == nullptr) return;
    selected_ = panel->GetTransform()->GetSiblingIndex();
    // With panel 1 centred at 320 and the content at -320, screenX is 0. A panel of 200 inserted
    // before it moves it to index 2 and centre 540, so the content goes to -540 and the panel
    // stays put on the screen.
    SetContentPosition(kept.screenX - PanelCenter(selected_));
    // A row that fits is centred: at once for a panel added, gliding for one removed.
    if (Fits()) {
        SnapTo(selected_, !glide);
        return;
    }
    // A glide under way heads for the panel's new place.
    if (snapping_) SnapTo(selected_, false);
}

// `count` is the highest index allowed, not a number of panels: Add passes n so that appending
// works, and Remove passes n - 1, which is -1 for an empty list and refuses any index.
bool SnapList::CheckChange(int index, int count, const char* what) const {
    const std::string name = GetGameObject() ? GetGameObject()->GetName() : std::string();
    if (!automaticLayout) {
        Log::Error("SnapList \"" + name + "\": " + what + " needs automatic layout");
        return false;
    }
    if (!content) {
        Log::Error("SnapList \"" + name + "\": " + what + " needs a content");
        return false;
    }
    if (index < 0 || index > count) {
        Log::Error("SnapList \"" + name + "\": " + what + " at " + std::to_string(index) +
                   " is outside 0 to " + std::to_string(count));
        return false;
    }
    return true;
}

GameObject* SnapList::Add(const GameObject& panelTemplate, int index) {
    const int n = NumberOfPanels();
    if (!CheckChange(index, n, "adding a panel")) return nullptr;
    changed_ = true;
    const Kept kept = KeepSelected();
    GameObject* panel = GetGameObject()->GetWorld()->Instantiate(panelTemplate, content->GetTransform());
    if (panel == nullptr) return nullptr;
    // Sibling order is strip order, so the index has to be set before Layout walks the children.
    panel->GetTransform()->SetSiblingIndex(index);
    Layout();
    if (n == 0) {
        selected_ = 0;
        SnapTo(0, true);
    } else {
        Restore(kept, false);
    }
    return panel;
}

bool SnapList::Remove(int index) {
    const int n = NumberOfPanels();
    if (!CheckChange(index, n - 1, "removing a panel")) return false;
    changed_ = true;
    const bool wasSelected = index == selected_;
    const Kept kept = KeepSelected();
    // The panel has to be gone at once: Layout and the count after it read the children straight
    // away.
    GetGameObject()->GetWorld()->DestroyImmediate(content->GetTransform()->GetChild(index)->GetGameObject());
    Layout();
    const int left = NumberOfPanels();
    if (left == 0) {
        selected_ = 0;
        snapping_ = false;
    } else if (wasSelected) {
        // Removing panel 2 of three leaves two, so min(2, 1) selects the new last one; removing
        // panel 0 keeps index 0, now the next panel.
        selected_ = std::min(index, left - 1);
        SnapTo(selected_, false);
    } else {
        Restore(kept, true);
    }
    return true;
}

void SnapList::Start() {
    Layout();
    if (!changed_ && NumberOfPanels() > 0) GoToPanel(startingPanel, true);
}

void SnapList::Update() {
    const int n = NumberOfPanels();
    auto* viewport = GetComponent<RectTransform>();
    const float width = viewport ? viewport->GetRect().width : 0;
    if (automaticLayout && (n != laidOutCount_ || width != laidOutWidth_)) {
        // Panels changed behind the list's back, or the screen did: lay out and re-centre.
        Layout();
        if (n > 0) {
            // Panels taken away from outside may leave selected_ past the end. During a drag the
            // position is left to the finger, and the release snaps.
            selected_ = std::clamp(selected_, 0, n - 1);
            if (!dragging_) SnapTo(selected_, true);
        }
    }
    if (!snapping_ || dragging_) return;
    snapElapsed_ += Time::DeltaTime();
    // Capping at 1 makes the last step land on snapTo_ however long the frame: with 0.25 seconds
    // and frames of 0.1, t runs 0.4, 0.8, 1.
    const float t = snapDuration > 0 ? std::min(1.0f, snapElapsed_ / snapDuration) : 1.0f;
    SetContentPosition(snapFrom_ + (snapTo_ - snapFrom_) * Evaluate(Ease::OutCubic, t));
    if (t >= 1.0f) snapping_ = false;
}

void SnapList::OnBeginDrag(const PointerEventData& data) {
    glm::vec2 local;
    auto* viewport = GetComponent<RectTransform>();
    if (viewport == nullptr || !viewport->ScreenPointToLocalPoint(data.position, nullptr, local)) return;
    dragging_ = true;
    snapping_ = false;
    // OnDrag measures from these two starting values rather than from the previous event, so a
    // finger that overshoots an end and comes back finds the content under it as before.
    dragStartLocal_ = local.x;
    dragStartContent_ = ContentPosition();
}

void SnapList::OnDrag(const PointerEventData& data) {
    glm::vec2 local;
    auto* viewport = GetComponent<RectTransform>();
    const int n = NumberOfPanels();
    if (!dragging_ || n == 0 || !viewport->ScreenPointToLocalPoint(data.position, nullptr, local)) return;
    const float x = dragStartContent_ + (local.x - dragStartLocal_);
    // Targets fall as the index rises: the last panel's is the lowest.
    SetContentPosition(std::clamp(x, PanelTarget(n - 1), PanelTarget(0)));
}

void SnapList::OnEndDrag(const PointerEventData& /*data*/) {
    if (!dragging_) return;
    // Update holds back a glide while dragging_ is set, so it has to be cleared for the snap below
    // to play.
    dragging_ = false;
    const int c = CenteredPanel();
    if (c >= 0) GoToPanel(c);
}

// startingPanel has no upper bound here; GoToPanel clamps it to the panels present when Start
// runs.
SNAPFIT_REGISTER(SnapList, void) {
    t.Field("content", &SnapList::content)
        .Required()
        .Field("automaticLayout", &SnapList::automaticLayout)
        .Field("spacing", &SnapList::spacing, FieldRange::NonNegative())
        .Field("paddingLeft", &SnapList::paddingLeft, FieldRange::NonNegative())
        .Field("paddingRight", &SnapList::paddingRight, FieldRange::NonNegative())
        .Field("panelSize", &SnapList::panelSize)
        .Field("startingPanel", &SnapList::startingPanel, FieldRange::NonNegative())
        .Field("snapDuration", &SnapList::snapDuration, FieldRange::Between(0, 60))
        .Field("infiniteScrolling", &SnapList::infiniteScrolling)
        .Method("GoToNextPanel", &SnapList::GoToNextPanel)
        .Method("GoToPreviousPanel", &SnapList::GoToPreviousPanel)
        .Implements<BeginDragHandler, DragHandler, EndDragHandler>();
}

} // namespace engine
