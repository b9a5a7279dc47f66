/*
 * Fills a snap list with cards made from one template and takes them out one at a time. CreateItem
 * clears the list, adds a card for each entry of the level's spriteDict and shows the bar; Remove
 * drops a card and renumbers those left.
 */
#include "game/ui/bottom_panel.h"

#include "core/utils/device_utils.h"
#include "game/flow/game_manager.h"
#include "game/ui/item_info_ui.h"
#include "platform/log/log.h"
#include "platform/object/reflect.h"

using Orvel::Core::Runtime::Utils::DeviceType;
using Orvel::Core::Runtime::Utils::DeviceUtils;

void BottomPanel::Start() {
    if (DeviceUtils::GetDeviceType() == DeviceType::Tablet) barRect->SetAnchoredPosition3D(TABLET_BAR);
}

void BottomPanel::CreateItem() {
    ClearSSS();
    LevelData* level = GameManager::Instance()->gameData->GetCurrentLevelData();
    const int count = static_cast<int>(level->objectData->spriteDict.size());
    for (int id = 0; id < count; ++id) {
        // The same number is the position asked for in the list and the id the card gets from
        // SetInfo.
        engine::GameObject* card = sss->Add(*item, id);
        if (card == nullptr) continue; // The snap list refused and said why.
        card->GetComponent<ItemInfoUI>()->SetInfo(id);
    }
    sss->GoToNextPanel();
    // After a win the bar is away: it comes back carrying the new cards.
    Show();
}

void BottomPanel::ClearSSS() {
    while (sss->NumberOfPanels() > 0)
        if (!sss->Remove(0)) break; // Refused (logged by the list): do not spin.
}

void BottomPanel::Remove(int index) {
    const int count = static_cast<int>(sss->Panels().size());
    if (count == 1) return;
    // The list steps away from an end card while that card is still in it. With 4 cards, index 0
    // steps forward, index 3 steps back, and 1 or 2 cause no step.
    if (index == 0) sss->GoToNextPanel();
    if (index == count - 1) sss->GoToPreviousPanel();
    sss->Remove(index);
    const auto panels = sss->Panels();
    // Cards behind the removed one move down a place, so their ids are rewritten to match: taking
    // 1 out of 0, 1, 2, 3 leaves 0, 2, 3, which become 0, 1, 2.
    for (size_t i = 0; i < panels.size(); ++i)
        if (auto* card = panels[i]->GetComponent<ItemInfoUI>()) card->Id = static_cast<int>(i);
}

void BottomPanel::Previous() { sss->GoToPreviousPanel(); }

void BottomPanel::Next() { sss->GoToNextPanel(); }

void BottomPanel::ShowCount() { engine::Log::Info(std::to_string(sss->NumberOfPanels())); }

SNAPFIT_REGISTER(BottomPanel, BaseUI) {
    t.Field("barRect", &BottomPanel::barRect)
        .Required()
        .Field("sss", &BottomPanel::sss)
        .Required()
        .Field("item", &BottomPanel::item)
        .Required()
        .Method("Previous", &BottomPanel::Previous)
        .Method("Next", &BottomPanel::Next)
        .Method("ShowCount", &BottomPanel::ShowCount);
}
