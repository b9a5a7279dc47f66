#pragma once

#include "platform/object/component.h"
#include "platform/routine/routine.h"
#include "platform/ui/panel_animator.h"

/// Base of the game's panels: wraps the panel animator on the same object so a panel is shown
/// and hidden with its authored animations by one call.
class BaseUI : public engine::Component {
    SNAPFIT_OBJECT(BaseUI)
public:
    engine::PanelAnimator* UiElement() const { return uiElement.Get(); }
    bool IsVisible() const;
    void Show();
    void Hide();
    void CloseUIElement() { Hide(); }
    /// Waits, then shows the panel.
    engine::Routine WaitToShow(float waitTime);

    // Bound in data to the panel animator's notifications; they do nothing here.
    virtual void OnInAnimationStart() {}
    virtual void OnInAnimationFinish() {}
    virtual void OnOutAnimationStart() {}
    virtual void OnOutAnimationFinish() {}

    /// Finds the panel animator on the same object when none is authored.
    void Awake() override;
    /// An edit of its fields points it at the panel animator on the same object again.
    void OnValidate() override;

protected:
    engine::Ref<engine::PanelAnimator> uiElement;
    friend struct BaseUIFields;
};
