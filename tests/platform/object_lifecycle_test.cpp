#include "platform/object/world.h"
#include "testkit/headless.h"

using namespace engine;

namespace {

struct Recorder : Component {
    SNAPFIT_OBJECT(Recorder)
public:
    static inline std::vector<std::string>* events = nullptr;
    std::string tag;
    void Note(const std::string& what) {
        if (events) events->push_back(tag + ":" + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

class Lifecycle : public testkit::Headless {
protected:
    Lifecycle() { Recorder::events = &events; }
    ~Lifecycle() override { Recorder::events = nullptr; }
    std::vector<std::string> events;
};

TEST_F(Lifecycle, HooksRunInOrderAndDestroyIsDeferred) {
    auto* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();
    r->tag = "a";
    EXPECT_EQ(events, (std::vector<std::string>{":Awake", ":OnEnable"}));
    events.clear();
    Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"a:Start", "a:Update", "a:Update"}));
    events.clear();
    Ref<Recorder> ref = r;
    world->Destroy(go);
    EXPECT_TRUE(ref) << "a deferred destroy waits for the end of the frame";
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(events, (std::vector<std::string>{"a:Update", "a:OnDisable", "a:OnDestroy"}));
}

} // namespace
