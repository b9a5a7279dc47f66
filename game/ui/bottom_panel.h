#pragma once

#include "game/ui/base_ui.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/snap_list.h"

/// The strip of cards along the bottom: one card per piece of the current level.
class BottomPanel final : public BaseUI {
    SNAPFIT_OBJECT(BottomPanel)
public:
    static constexpr glm::vec3 TABLET_BAR{0, 227, 0};

    engine::Ref<engine::RectTransform> barRect;
    engine::Ref<engine::SnapList> sss;
    /// The card template, carrying an ItemInfoUI.
    engine::Ref<engine::GameObject> item;

    void Start() override;
    /// Empties the strip and fills it with the current level's cards.
    void CreateItem();
    void ClearSSS();
    /// Takes the card at this position out and renumbers the rest; the last card stays.
    void Remove(int index);
    void Previous();
    void Next();
    void ShowCount();
};
