#include "core/tick_manager/tick_manager.h"

#include "core/utils/ilist_extensions.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"

#include <algorithm>

namespace Orvel::Core::Runtime::TickManager {

namespace {
constexpr size_t GROUP_CAPACITY = 1000;
constexpr size_t LIST_CAPACITY = 500;
} // namespace

TickManager* TickManager::RequireInstance() {
    if (TickManager* manager = Instance()) return manager;
    return ResolveInstance();
}

void TickManager::Init() {
    tickableDict_.reserve(GROUP_CAPACITY);
    keyList.reserve(GROUP_CAPACITY);
    keyLists_.reserve(GROUP_CAPACITY);
}

void TickManager::AddTickable(ITickable* tickable) {
    if (tickable == nullptr) return;
    const int id = tickable->GetId();
    auto it = tickableDict_.find(id);
    if (it == tickableDict_.end()) {
        TickableList list;
        list.reserve(LIST_CAPACITY);
        it = tickableDict_.emplace(id, std::move(list)).first;
        keyList.push_back(id);
        keyLists_.push_back(&it->second);
    }
    it->second.push_back(tickable);
    tickable->SetListIndex(static_cast<int>(it->second.size()) - 1);
}

void TickManager::RemoveTickable(ITickable* tickable) {
    if (tickable == nullptr) return;
    auto it = tickableDict_.find(tickable->GetId());
    if (it == tickableDict_.end()) return;
    auto& list = it->second;
    auto pos = std::find(list.begin(), list.end(), tickable);
    if (pos != list.end()) list.erase(pos);
}

void TickManager::Update() {
    if (keyList.empty()) return;
    // The frame time does not change within a frame: every object gets the same value.
    const float dt = engine::Time::DeltaTime();
    // Careful: ticks may add and remove objects and groups while this walks. Indices and
    // lengths are read afresh each step; the group list is held by reference, which stays
    // valid when the map grows (its nodes never move), while its storage may move.
    for (size_t k = 0; k < keyLists_.size(); ++k) {
        TickableList& list = *keyLists_[k];
        if (Extensions::IListExtensions::IsNullOrEmpty(&list)) continue;
        for (size_t i = 0; i < list.size(); ++i) list[i]->OnTickableUpdated(dt);
    }
}

} // namespace Orvel::Core::Runtime::TickManager

SNAPFIT_REGISTER(Orvel::Core::Runtime::TickManager::TickManager, void) {}
