/*
 * Forwards showing, hiding and the visibility test to the panel animator held in uiElement. These
 * calls use the reference without testing it, so a panel needs its animator, authored or found by
 * Awake, before the first of them.
 */
#include "game/ui/base_ui.h"

#include "platform/object/game_object.h"
#include "platform/object/reflect.h"

bool BaseUI::IsVisible() const { return uiElement->IsVisible(); }

void BaseUI::Show() { uiElement->Show(false); }

void BaseUI::Hide() { uiElement->Hide(false); }

engine::Routine BaseUI::WaitToShow(float waitTime) {
    co_yield engine::WaitForSeconds(waitTime);
    Show();
}

void BaseUI::Awake() {
    if (!uiElement) uiElement = GetGameObject()->GetComponent<engine::PanelAnimator>();
}

void BaseUI::OnValidate() { uiElement = GetGameObject()->GetComponent<engine::PanelAnimator>(); }

// uiElement is protected, so the registration below cannot name it directly; this friend of BaseUI
// hands over the member pointer.
struct BaseUIFields {
    static auto Element() { return &BaseUI::uiElement; }
};

SNAPFIT_REGISTER(BaseUI, void) {
    t.Field("uiElement", BaseUIFields::Element())
        .Method("Show", &BaseUI::Show)
        .Method("Hide", &BaseUI::Hide)
        .Method("CloseUIElement", &BaseUI::CloseUIElement)
        .Method("OnInAnimationStart", &BaseUI::OnInAnimationStart)
        .Method("OnInAnimationFinish", &BaseUI::OnInAnimationFinish)
        .Method("OnOutAnimationStart", &BaseUI::OnOutAnimationStart)
        .Method("OnOutAnimationFinish", &BaseUI::OnOutAnimationFinish);
}
