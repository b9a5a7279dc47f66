#include "core/tick_manager/tickable_behaviour.h"

#include "core/tick_manager/tick_manager.h"
#include "platform/object/reflect.h"

#include <typeinfo>

namespace Orvel::Core::Runtime::TickManager {

void TickableBehaviour::OnTickableEnabled() {
    TickManager* manager = TickManager::RequireInstance();
    // The lookup has logged why there is none; the component then simply is not ticked.
    if (manager == nullptr) return;
    manager->AddTickable(this);
    manager_ = manager;
    isAdded = true;
}

void TickableBehaviour::OnTickableDisabled() {
    if (!isAdded) return;
    // The manager may already be gone (the application quitting destroys objects in any
    // order); its tables went with it.
    if (TickManager* manager = manager_.Get()) manager->RemoveTickable(this);
    manager_.Reset();
    isAdded = false;
}

int TickableBehaviour::GetId() {
    // The type of TickableBehaviour itself, not of the object's class: one shared group.
    static const int id = static_cast<int>(typeid(TickableBehaviour).hash_code());
    return id;
}

} // namespace Orvel::Core::Runtime::TickManager

SNAPFIT_REGISTER(Orvel::Core::Runtime::TickManager::TickableBehaviour, void) {}
