#include "platform/world/world.h"

#include "platform/assets/asset_store.h"
#include "platform/assets/scene_loader.h"
#include "platform/assets/template.h"
#include "platform/log/log.h"
#include "platform/time/time.h"

#include <algorithm>
#include <exception>

namespace engine {
namespace {
World* currentWorld = nullptr;
int generation = 0;

/// Only objects of this world's scene can be destroyed through it: a template's objects (no
/// world) or an asset would be broken for every later use.
bool InWorld(const Object& object, const World* world) {
    if (auto* go = As<GameObject>(&object)) return go->GetWorld() == world;
    if (auto* c = As<Component>(&object))
        return c->GetGameObject() != nullptr && c->GetGameObject()->GetWorld() == world;
    return false;
}

void InsertSorted(std::vector<Component*>& list, Component* c) {
    // Stable: after every entry of the same order.
    const int order = c->GetType().executionOrder;
    auto it = std::upper_bound(list.begin(), list.end(), order, [](int o, Component* other) {
        return other != nullptr && o < other->GetType().executionOrder;
    });
    list.insert(it, c);
}

void CollectPreOrder(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* child : root.GetTransform()->Children()) CollectPreOrder(*child->GetGameObject(), out);
}

// A list for one activation walk. Hooks run by a walk may activate or deactivate other
// objects, so each walk takes a list of its own from a free list; lists go back with their
// capacity kept, so (de)activating a warm object, a pooled one say, allocates nothing.
template <class T>
class ScratchList {
public:
    ScratchList() {
        auto& spare = Spare();
        if (!spare.empty()) {
            items_ = std::move(spare.back());
            spare.pop_back();
        }
    }
    ~ScratchList() {
        items_.clear();
        Spare().push_back(std::move(items_));
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    std::vector<T>& operator*() { return items_; }
    std::vector<T>* operator->() { return &items_; }

private:
    static std::vector<std::vector<T>>& Spare() {
        static auto* spare = new std::vector<std::vector<T>>(); // Never freed: walks may run at exit.
        return *spare;
    }
    std::vector<T> items_;
};

} // namespace

World::World() {
    SNAPFIT_ASSERT(currentWorld == nullptr, "only one world may exist at a time");
    currentWorld = this;
    SetCurrent(this);
    ++generation;
    Time::Reset();
}

World::~World() {
    // Objects still here go through their disable and destroy hooks (without the quit
    // notification, which is Quit's): a component that subscribed to something process-wide,
    // such as the event bus, must get its chance to leave it. The run is ending as surely as
    // with Quit, so a single-instance lookup from those hooks makes nothing new.
    quitting_ = true;
    routines_.Clear();
    tweens_.Clear();
    auto remaining = objects_;
    for (auto& go : remaining) {
        if (go->IsDestroyed() || go->GetTransform()->Parent() != nullptr) continue;
        // A destructor must not throw: a hook that fails is reported and the others still run.
        try {
            DestroyGameObjectNow(*go);
        } catch (const std::exception& e) {
            Log::Error(std::string("a destroy hook failed while the world closed: ") + e.what());
        }
    }
    routines_.Clear();
    tweens_.Clear();
    for (auto& go : objects_) {
        go->MarkDestroyed();
        for (auto& c : go->components_) c->MarkDestroyed();
    }
    objects_.clear();
    // Systems go after the objects, newest first: an older one may be referred to by a newer.
    while (!ownedSystems_.empty()) ownedSystems_.pop_back();
    systems_.clear();
    currentWorld = nullptr;
    SetCurrent(nullptr);
}

World& World::Current() {
    SNAPFIT_ASSERT(currentWorld != nullptr, "no world exists");
    return *currentWorld;
}

World* World::CurrentOrNull() { return currentWorld; }

RoutineHandle World::StartRoutine(Routine routine, std::shared_ptr<Object> owner) {
    return routines_.StartNow(std::move(routine), std::move(owner));
}

void World::StopRoutines(const Object* owner) { routines_.StopAll(owner); }
int World::Generation() { return generation; }

void World::Adopt(std::shared_ptr<GameObject> object) {
    object->world_ = this;
    object->host_ = this;
    objects_.push_back(std::move(object));
}

GameObject* World::CreateInert(std::string name) {
    auto go = std::make_shared<GameObject>();
    go->SetName(std::move(name));
    go->world_ = this;
    go->host_ = this;
    GameObject* raw = go.get();
    Adopt(std::move(go));
    return raw;
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
    GameObject* go = CreateInert(std::move(name));
    if (parent) go->GetTransform()->SetParent(parent, false);
    Activate({go}, false);
    return go;
}

void World::RunCreation(Component& c) {
    if (c.IsDestroyed() || c.destroyPending_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
        // Awake may have switched the object off or destroyed it.
        if (c.IsDestroyed() || !c.gameObject_->ActiveInHierarchy()) return;
    }
    if (c.enabled_ && !c.enabledCalled_) EnableComponent(c);
}

void World::EnableComponent(Component& c) {
    c.enabledCalled_ = true;
    const TypeInfo& type = c.GetType();
    if (!c.started_) pendingStarts_.push_back(&c);
    if (type.hasUpdate || type.hasLateUpdate) pendingUpdates_.push_back(&c);
    c.OnEnable();
}

void World::DisableComponent(Component& c, bool stopRoutines) {
    if (stopRoutines) routines_.StopAll(&c);
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    Forget(c);
    c.OnDisable();
}

void World::Forget(Component& c) {
    // Entries are cleared, not erased: a list may be mid-walk. Only the lists the component
    // can be in are searched, so switching objects without per-frame hooks costs nothing here.
    auto clear = [&](std::vector<Component*>& list) {
        for (auto& entry : list)
            if (entry == &c) {
                entry = nullptr;
                listsDirty_ = true;
            }
    };
    const TypeInfo& type = c.GetType();
    if (type.hasUpdate) clear(updates_);
    if (type.hasLateUpdate) clear(lateUpdates_);
    if (type.hasUpdate || type.hasLateUpdate) clear(pendingUpdates_);
    if (!c.started_) clear(pendingStarts_);
}

void World::Activate(const std::vector<GameObject*>& objects, bool byExecutionOrder) {
    // Hold every component: a hook may destroy others of the batch.
    ScratchList<std::shared_ptr<Component>> batch;
    for (GameObject* go : objects) {
        if (!go->ActiveInHierarchy()) continue;
        // A transform has no hooks: leaving it out halves the work of switching objects.
        for (auto& c : go->components_)
            if (c.get() != go->transform_) batch->push_back(c);
    }
    if (byExecutionOrder)
        std::stable_sort(batch->begin(), batch->end(), [](const auto& a, const auto& b) {
            return a->GetType().executionOrder < b->GetType().executionOrder;
        });
    for (auto& c : *batch)
        if (!c->IsDestroyed() && c->gameObject_->ActiveInHierarchy()) RunCreation(*c);
}

void World::OnActivated(GameObject& root) {
    ScratchList<GameObject*> tree;
    CollectPreOrder(root, *tree);
    Activate(*tree, false);
}

void World::OnDeactivated(GameObject& root) {
    ScratchList<GameObject*> tree;
    CollectPreOrder(root, *tree);
    ScratchList<std::shared_ptr<Component>> batch;
    for (GameObject* go : *tree)
        for (auto& c : go->components_)
            if (c.get() != go->transform_) batch->push_back(c);
    for (auto& c : *batch) DisableComponent(*c, true);
}

std::vector<GameObject*> World::CloneInert(const GameObject& original) {
    CloneContext map;
    auto clones = CloneTrees(
        {&original}, [this](const std::string& n) { return CreateInert(n); }, map);
    clones.front()->SetName(original.GetName() + "(Clone)");
    return clones;
}

GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    const Transform* t = original.GetTransform();
    if (parent == nullptr) return Instantiate(original, t->Position(), t->Rotation(), nullptr);
    // Under a parent the clone keeps the original's local pose (CloneTrees copies it), so a
    // template laid out for a container lands where it was laid out.
    if (!IsLive(&original)) return nullptr;
    const std::vector<GameObject*> clones = CloneInert(original);
    GameObject* root = clones.front();
    root->GetTransform()->SetParent(parent, false);
    Activate(clones, false);
    return root;
}

GameObject* World::Instantiate(const GameObject& original, const glm::vec3& position,
                               const glm::quat& rotation, Transform* parent) {
    if (!IsLive(&original)) return nullptr;
    const std::vector<GameObject*> clones = CloneInert(original);
    GameObject* root = clones.front();
    Transform* rt = root->GetTransform();
    if (parent) rt->SetParent(parent, false);
    rt->SetPosition(position);
    rt->SetRotation(rotation);
    // Creation hooks run in tree order, once the whole clone exists.
    Activate(clones, false);
    return root;
}

void World::Destroy(Object* object, float delay) {
    if (!IsLive(object) || !Owns(*object, "destroy")) return;
    if (delay > 0) {
        delayedDestroys_.push_back({Time::Now() + delay, object->weak_from_this()});
        return;
    }
    if (auto* go = As<GameObject>(object)) {
        if (go->destroyPending_) return;
        go->destroyPending_ = true;
    } else if (auto* c = As<Component>(object)) {
        if (c->destroyPending_ || c == c->gameObject_->transform_) return;
        c->destroyPending_ = true;
    }
    // Carried out at the end of this frame, or of the next one when called between frames.
    pendingDestroys_.push_back(object->shared_from_this());
}

void World::DestroyImmediate(Object* object) {
    if (!IsLive(object) || !Owns(*object, "destroy")) return;
    DestroyNow(*object);
    std::erase_if(objects_, [](const std::shared_ptr<GameObject>& go) { return go->IsDestroyed(); });
}

void World::DestroyNow(Object& object) {
    if (object.IsDestroyed()) return;
    if (auto* go = As<GameObject>(&object))
        DestroyGameObjectNow(*go);
    else if (auto* c = As<Component>(&object))
        DestroyComponentNow(*c);
}

void World::DestroyGameObjectNow(GameObject& root) {
    if (root.dying_) return;
    auto keep = root.shared_from_this();
    std::vector<GameObject*> tree;
    CollectPreOrder(root, tree);
    std::vector<std::shared_ptr<Component>> batch;
    for (GameObject* go : tree) {
        go->dying_ = true;
        for (auto& c : go->components_) {
            c->dying_ = true;
            batch.push_back(c);
        }
    }
    for (auto& c : batch) DisableComponent(*c, true);
    // Children before parents; each object still reads as live inside its own OnDestroy.
    // A component whose own destroy is under way (its hook destroyed this tree) has had or
    // will have its OnDestroy from that destroy: the flag keeps it to once.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        auto components = (*it)->components_;
        for (auto& c : components)
            if (c->awoken_ && !c->destroyHookRan_ && !c->IsDestroyed()) {
                c->destroyHookRan_ = true;
                c->OnDestroy();
            }
    }
    root.GetTransform()->DetachFromParent();
    // Ownership turns around: each component now holds its object, which keeps only its
    // transform, so a component a job still holds keeps a valid (destroyed) object.
    for (GameObject* go : tree) {
        auto self = go->shared_from_this();
        for (auto& c : go->components_) {
            c->MarkDestroyed();
            // A hook may have enabled something of this tree again after the disable pass.
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                Forget(*c);
            }
            if (c.get() != go->transform_) c->ownerKeepAlive_ = self;
        }
        std::erase_if(go->components_,
                      [go](const std::shared_ptr<Component>& c) { return c.get() != go->transform_; });
        go->transform_->children_.clear();
        go->transform_->parent_ = nullptr;
        go->MarkDestroyed();
    }
}

void World::DestroyComponentNow(Component& c) {
    if (c.dying_) return;
    c.dying_ = true;
    auto keep = c.shared_from_this();
    DisableComponent(c, true);
    if (c.awoken_ && !c.destroyHookRan_) {
        c.destroyHookRan_ = true;
        c.OnDestroy();
    }
    c.MarkDestroyed();
    if (c.enabledCalled_) { // Enabled again by its own hook.
        c.enabledCalled_ = false;
        Forget(c);
    }
    c.ownerKeepAlive_ = c.gameObject_->shared_from_this();
    auto& list = c.gameObject_->components_;
    std::erase_if(list, [&](const std::shared_ptr<Component>& x) { return x.get() == &c; });
}

bool World::Owns(const Object& object, const char* action) const {
    if (InWorld(object, this)) return true;
    Log::Error(std::string("cannot ") + action + " \"" + object.GetName() +
               "\": not an object of the running scene");
    return false;
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!IsLive(object)) return;
    object->GetTransform()->Root()->GetGameObject()->persistent_ = true;
}

void World::ProcessDestroys() {
    // A destroy hook may destroy more: keep going until the queue is empty.
    while (!pendingDestroys_.empty()) {
        auto batch = std::move(pendingDestroys_);
        pendingDestroys_.clear();
        for (auto& o : batch) DestroyNow(*o);
    }
    std::erase_if(objects_, [](const std::shared_ptr<GameObject>& go) { return go->IsDestroyed(); });
}

void World::RunStarts() {
    // Starts queued by this pass (objects made in a Start) run next frame. The pass holds
    // each component: a Start may destroy, at once, another one still waiting for its own.
    std::vector<std::shared_ptr<Component>> starts;
    starts.reserve(pendingStarts_.size());
    for (Component* c : pendingStarts_)
        if (c) starts.push_back(std::static_pointer_cast<Component>(c->shared_from_this()));
    pendingStarts_.clear();
    std::stable_sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) {
        return a->GetType().executionOrder < b->GetType().executionOrder;
    });
    for (auto& c : starts) {
        if (c->started_ || !c->enabledCalled_ || c->IsDestroyed()) continue;
        c->started_ = true;
        c->Start();
    }
}

void World::MergePending() {
    // Holes left by components disabled since the last tidy-up would break the sorted
    // insert below; no list is being walked here, so they can go now.
    if (listsDirty_) {
        for (auto* list : {&updates_, &lateUpdates_}) std::erase(*list, nullptr);
        listsDirty_ = false;
    }
    auto pending = std::move(pendingUpdates_);
    pendingUpdates_.clear();
    for (Component* c : pending) {
        if (!c || !c->enabledCalled_) continue;
        if (c->GetType().hasUpdate) InsertSorted(updates_, c);
        if (c->GetType().hasLateUpdate) InsertSorted(lateUpdates_, c);
    }
}

void World::RunList(std::vector<Component*>& list, bool late) {
    // Walk by index: hooks can disable components (entries become null) but never insert,
    // since enables land in the pending list first.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->started_) continue;
        if (late)
            c->LateUpdate();
        else
            c->Update();
    }
}

void World::Step(float dt) {
    Time::BeginFrame(dt);
    inFrame_ = true;
    // By index: a system may be made (added) during another's step.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnInput();
    RunStarts();
    MergePending();
    RunList(updates_, false);
    routines_.StepFrame();
    tweens_.Step(Time::DeltaTime());
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnAnimate(Time::DeltaTime());
    RunList(lateUpdates_, true);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnPhysics();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnRender();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnDraw();
    routines_.StepEndOfFrame();

    if (!delayedDestroys_.empty()) {
        const double now = Time::Now();
        for (auto& d : delayedDestroys_)
            if (d.at <= now + 1e-6)
                if (auto o = d.object.lock()) {
                    d.object.reset();
                    Destroy(o.get());
                }
        std::erase_if(delayedDestroys_, [](const Delayed& d) { return d.object.expired(); });
    }
    ProcessDestroys();
    if (listsDirty_) {
        for (auto* list : {&updates_, &lateUpdates_}) std::erase(*list, nullptr);
        listsDirty_ = false;
    }
    inFrame_ = false;
    if (!pendingScene_.empty()) {
        std::string path = std::move(pendingScene_);
        pendingScene_.clear();
        LoadSceneNow(path, true);
    }
}

void World::Pause(bool pause) {
    std::vector<std::shared_ptr<Component>> batch;
    for (auto& go : objects_)
        if (!go->IsDestroyed() && go->ActiveInHierarchy())
            for (auto& c : go->components_)
                if (c->enabled_) batch.push_back(c);
    for (auto& c : batch)
        if (!c->IsDestroyed()) c->OnApplicationPause(pause);
}

void World::Quit() {
    if (quitting_) return;
    quitting_ = true;
    std::vector<std::shared_ptr<Component>> batch;
    for (auto& go : objects_)
        if (!go->IsDestroyed() && go->ActiveInHierarchy())
            for (auto& c : go->components_)
                if (c->enabled_) batch.push_back(c);
    for (auto& c : batch)
        if (!c->IsDestroyed()) c->OnApplicationQuit();
    // Then the orderly end: every object goes, with its disable and destroy hooks.
    auto all = objects_;
    for (auto& go : all)
        if (!go->IsDestroyed() && go->GetTransform()->Parent() == nullptr) DestroyGameObjectNow(*go);
    objects_.clear();
    routines_.Clear();
    tweens_.Clear();
}

void World::UnloadSceneObjects() {
    auto all = objects_;
    for (auto& go : all)
        if (!go->IsDestroyed() && !go->persistent_ && go->GetTransform()->Parent() == nullptr)
            DestroyGameObjectNow(*go);
    std::erase_if(objects_, [](const std::shared_ptr<GameObject>& go) { return go->IsDestroyed(); });
}

bool World::LoadScene(const std::string& assetPath) {
    if (inFrame_) {
        pendingScene_ = assetPath;
        return true;
    }
    return LoadSceneNow(assetPath, false);
}

bool World::LoadSceneNow(const std::string& assetPath, bool logErrors) {
    // Read and check the whole file before anything of the old scene goes.
    auto scene = AssetStore::Get().LoadSceneData(assetPath, lastLoadError_);
    if (!scene) {
        if (logErrors) Log::Error(lastLoadError_);
        return false;
    }
    UnloadSceneObjects();
    ++sceneLoads_;
    // Every tree of the scene is cloned with one mapping, so references between the trees
    // are kept; creation hooks run in execution order.
    std::vector<const GameObject*> roots(scene->roots.begin(), scene->roots.end());
    CloneContext map;
    auto clones = CloneTrees(
        roots, [&](const std::string& n) { return CreateInert(n); }, map);
    Activate(clones, true);
    lastLoadError_.clear();
    return true;
}

void World::AddSystemEntry(WorldSystem* system) {
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void World::RemoveSystem(WorldSystem* system) { std::erase(systems_, system); }

} // namespace engine
