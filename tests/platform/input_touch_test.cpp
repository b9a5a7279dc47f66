/*
 * Feeds raw finger events into the touch input, steps frames, and compares the exact lines the
 * listeners wrote down. Events go in through Down, Move, Up and Hover, with or without a frame
 * number, and take effect only when Frames runs a step. The lines reach one shared list either
 * from lambdas added in code or from a TouchProbe component, whose methods are bound by pointer or
 * by registered name. The fixture owns that list and lends it to the probes through a static
 * pointer, so probes record only while a fixture is alive.
 */
#include "platform/input/finger_events.h"
#include "platform/input/touch.h"
#include "platform/object/reflect.h"
#include "platform/time/time.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

// The casts cut the position to whole pixels, so a line can be compared as plain text: finger 0 at
// (100, 100) going down gives "down0@100,100".
std::string Describe(const char* what, const Finger& f) {
    return std::string(what) + std::to_string(f.index) + "@" +
           std::to_string(static_cast<int>(f.screenPosition.x)) + "," +
           std::to_string(static_cast<int>(f.screenPosition.y));
}

/// Writes what it hears into a shared list.
struct TouchProbe : Component {
    SNAPFIT_OBJECT(TouchProbe)
public:
    // Static because probes are also created from scene data and by cloning, where no test code
    // can hand them a list. While it is null, Note drops the line.
    static inline std::vector<std::string>* heard = nullptr;
    void Note(const std::string& s) {
        if (heard) heard->push_back(s);
    }
    void OnFingerDown(const Finger& f) { Note(Describe("down", f)); }
    void OnFingerUpdate(const Finger& f) { Note(Describe("update", f)); }
    void OnFingerUp(const Finger& f) { Note(Describe("up", f)); }
    // Takes no argument on purpose: notifications carry a finger, and the tests bind this method
    // to show that such a call still reaches it.
    void Ping() { Note("ping"); }
};

// These strings are what scene data, SendMessage and Invoke look methods up by. Renaming one here
// breaks the JSON bindings and the by-name calls below.
SNAPFIT_REGISTER(TouchProbe, void) {
    t.Method("OnFingerDown", &TouchProbe::OnFingerDown)
        .Method("OnFingerUpdate", &TouchProbe::OnFingerUpdate)
        .Method("OnFingerUp", &TouchProbe::OnFingerUp)
        .Method("Ping", &TouchProbe::Ping);
}

class InputTouch : public testkit::Headless {
protected:
    InputTouch() { TouchProbe::heard = &heard; }
    // Runs before `heard` and the base fixture are destroyed, so a probe that goes later finds
    // null instead of a dead list.
    ~InputTouch() override { TouchProbe::heard = nullptr; }

    /// Subscribes the three notifications in code, recording into `heard`.
    void Listen(Touch& touch) {
        touch.onFingerDown.AddListener([this](const Finger& f) { heard.push_back(Describe("down", f)); });
        touch.onFingerUpdate.AddListener([this](const Finger& f) { heard.push_back(Describe("update", f)); });
        touch.onFingerUp.AddListener([this](const Finger& f) { heard.push_back(Describe("up", f)); });
    }
    // Empties the list as it reads it, so each comparison covers only what was heard since the
    // previous Take.
    std::vector<std::string> Take() { return std::exchange(heard, {}); }

    std::vector<std::string> heard;
};

using Lines = std::vector<std::string>;

TEST_F(InputTouch, NotificationsComeDownsThenUpdatesThenUpsInFingerOrder) {
    Touch& touch = Touch::Get();
    Listen(touch);
    // Frames count from 0; finger 1 is given first but finger 0 is reported first.
    touch.Down(1, {500, 500}, 0);
    touch.Down(0, {100, 100}, 0);
    touch.Move(0, {110, 120}, 1);
    touch.Up(0, {130, 140}, 2);
    touch.Up(1, {505, 505}, 3);

    // Runs frame 0. Both downs belong to it, and each finger also gets an update in the very frame
    // it goes down.
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"down0@100,100", "down1@500,500", "update0@100,100", "update1@500,500"}));
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"update0@110,120", "update1@500,500"}));
    const Finger* f0 = touch.GetFinger(0);
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(f0, nullptr);
    // The delta is measured against the previous frame: (110, 120) - (100, 100) = (10, 20). The
    // start position stays where the finger went down, and the age is the one 1/60 s step since
    // then.
    EXPECT_EQ(f0->ScreenDelta(), glm::vec2(10, 20));
    EXPECT_EQ(f0->startScreenPosition, glm::vec2(100, 100));
    EXPECT_FLOAT_EQ(f0->age, 1.0f / 60.0f);
    Frames(1);
    // Frame 2 holds only the up, which also moves the finger: its last update already reports
    // (130, 140). Finger 0 is gone once the frame is over, so the lookup after it returns null.
    EXPECT_EQ(Take(), (Lines{"update0@130,140", "update1@500,500", "up0@130,140"}))
        << "the lifted finger's last update comes before its up";
    EXPECT_EQ(touch.GetFinger(0), nullptr);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"update1@505,505", "up1@505,505"}));
    Frames(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(touch.Fingers().empty());
}

TEST_F(InputTouch, OddSequencesKeepOneDownAndOneUpPerFingerAndFrame) {
    Touch& touch = Touch::Get();
    Listen(touch);
    // A tap inside one frame, then a second tap given in the same frame: it waits a frame.
    touch.Down(0, {10, 10}, 0);
    // The first down and up fit into one frame and are reported together at the last position,
    // (12, 12). Taking the second down as well would need two downs for finger 0 in one frame, so
    // that tap stays queued and comes out at (22, 22) in the next step.
    touch.Up(0, {12, 12}, 0);
    touch.Down(0, {20, 20}, 0);
    touch.Up(0, {22, 22}, 0);
    // A move and an up of a finger that is not down are dropped; a second down is a move.
    touch.Move(3, {1, 1}, 0);
    touch.Up(4, {1, 1}, 0);
    touch.Down(2, {300, 300}, 0);
    // Finger 2 is already down, so this only moves it: one down is reported, at (310, 310), and
    // none at (300, 300).
    touch.Down(2, {310, 310}, 0);

    Frames(1);
    // Notifications carry where the finger is once the frame's events are in.
    EXPECT_EQ(Take(),
              (Lines{"down0@12,12", "down2@310,310", "update0@12,12", "update2@310,310", "up0@12,12"}));
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"down0@22,22", "update0@22,22", "update2@310,310", "up0@22,22"}));
    // Neither the delayed tap nor the dropped events of fingers 3 and 4 linger in the queue.
    EXPECT_EQ(touch.Pending(), 0u);
}

TEST_F(InputTouch, EventsWithoutAFrameApplyAtTheNextInputStep) {
    Touch& touch = Touch::Get();
    Listen(touch);
    // Three frames go by first, so the event below is seen to apply at the step that comes next
    // and not at frame 0.
    Frames(3);
    touch.Down(0, {1, 2});
    EXPECT_TRUE(Take().empty()) << "nothing happens between frames";
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"down0@1,2", "update0@1,2"}));
}

TEST_F(InputTouch, PointerFollowsFingerZeroAndTheHoveringMouse) {
    Touch& touch = Touch::Get();
    touch.Hover({40, 50});
    Frames(1);
    EXPECT_EQ(touch.PointerPosition(), glm::vec2(40, 50));
    EXPECT_TRUE(touch.Fingers().empty()) << "hovering presses nothing";

    touch.Down(1, {900, 900});
    Frames(1);
    EXPECT_EQ(touch.PointerPosition(), glm::vec2(40, 50)) << "only finger 0 moves the pointer";

    touch.Down(0, {60, 70});
    // Between steps FrameCount() is the number of the frame that ran last. The down without a
    // number therefore lands in +1, this move in +2 and the up in +3, which is why one step shows
    // (60, 70) and two more show (66, 76).
    touch.Move(0, {65, 75}, Time::FrameCount() + 2);
    touch.Up(0, {66, 76}, Time::FrameCount() + 3);
    Frames(1);
    EXPECT_EQ(touch.PointerPosition(), glm::vec2(60, 70));
    Frames(2);
    EXPECT_EQ(touch.PointerPosition(), glm::vec2(66, 76)) << "the pointer stays where finger 0 was lifted";
    EXPECT_EQ(touch.GetFinger(0), nullptr);
}

TEST_F(InputTouch, CodeListenersAreKeyedByObjectAndMethodAndGoWithTheirObject) {
    Touch& touch = Touch::Get();
    auto* a = GameObject::Create("a")->AddComponent<TouchProbe>();
    auto* b = GameObject::Create("b")->AddComponent<TouchProbe>();
    touch.onFingerDown.AddListener(a, &TouchProbe::OnFingerDown);
    touch.onFingerDown.AddListener(a, &TouchProbe::OnFingerDown);
    touch.onFingerDown.AddListener(b, &TouchProbe::OnFingerDown);
    touch.onFingerUp.AddListener(a, &TouchProbe::OnFingerUp);
    // Three calls to AddListener leave two listeners: the pair of `a` and OnFingerDown counts
    // once, `b` with the same method is a second pair. The two equal lines below come one from
    // each object.
    EXPECT_EQ(touch.onFingerDown.ListenerCount(), 2) << "the same object and method are added once";

    touch.Down(0, {1, 1});
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"down0@1,1", "down0@1,1"}));

    touch.onFingerDown.RemoveListener(a, &TouchProbe::OnFingerDown);
    // The frame run after this lets the destruction take effect before the next touch. No
    // RemoveListener is called for `b`: its entry has to go with the object, which the final count
    // of 0 confirms.
    world->Destroy(b->GetGameObject());
    Frames(1);
    touch.Up(0, {2, 2});
    touch.Down(1, {3, 3});
    Frames(1);
    // `a` gave up only its down listener, so it still hears finger 0 lift, while nobody is left to
    // hear finger 1 go down.
    EXPECT_EQ(Take(), (Lines{"up0@2,2"})) << "a removed listener and a destroyed object hear nothing";
    EXPECT_EQ(touch.onFingerDown.ListenerCount(), 0);
}

TEST_F(InputTouch, AListenerRemovedDuringANotificationIsNotCalledByIt) {
    Touch& touch = Touch::Get();
    int second = 0;
    int secondId = 0;
    // Captures `secondId` by reference, since the id is assigned only by the next statement. The
    // lambda runs later, inside Frames, when the value is there.
    touch.onFingerDown.AddListener([&](const Finger&) { touch.onFingerDown.RemoveListener(secondId); });
    secondId = touch.onFingerDown.AddListener([&](const Finger&) { ++second; });
    int added = 0;
    touch.onFingerDown.AddListener(
        [&](const Finger&) { touch.onFingerDown.AddListener([&](const Finger&) { ++added; }); });
    touch.Down(0, {1, 1});
    touch.Down(1, {2, 2});
    Frames(1);
    // The first listener removes the second while finger 0 is being reported, before its turn
    // comes, so it is not called even once.
    EXPECT_EQ(second, 0);
    // Finger 0's notification adds a counter that is not called yet; finger 1's calls it once and
    // adds another that never runs. Were new listeners called at once, the count would be 1 after
    // finger 0 and 3 after finger 1.
    EXPECT_EQ(added, 1) << "a listener added by the first finger's notification hears the second finger";
}

class InputFingerEvents : public InputTouch {};

TEST_F(InputFingerEvents, SceneDataBindsTheNotificationsToMethodsTakingTheFingerOrNothing) {
    UseTempAssets();
    // The first binding names only a method, the second also the component type that has it.
    // Bindings are called in the order listed, so "down0@5,6" comes before "ping".
    WriteFile("scenes/touch.json", R"({ "objects": [
        { "id": "input", "name": "Input", "components": [ { "type": "TouchProbe" } ] },
        { "id": "lean", "name": "Touch", "components": [ { "type": "FingerEvents",
            "onFingerDown": [ { "target": {"ref": "input"}, "method": "OnFingerDown" },
                              { "target": {"ref": "input"}, "component": "TouchProbe", "method": "Ping" } ],
            "onFingerUpdate": [ { "target": {"ref": "input"}, "method": "OnFingerUpdate" } ],
            "onFingerUp": [ { "target": {"ref": "input"}, "method": "OnFingerUp" } ] } ] } ] })");
    ASSERT_TRUE(world->LoadScene("scenes/touch.json")) << world->LastLoadError();

    Touch& touch = Touch::Get();
    touch.Down(0, {5, 6});
    // Two frames ahead puts the up in the second of the two steps below, so the finger is updated
    // once at (5, 6) and once more where it lifts, at (7, 8).
    touch.Up(0, {7, 8}, Time::FrameCount() + 2);
    Frames(2);
    EXPECT_EQ(Take(), (Lines{"down0@5,6", "ping", "update0@5,6", "update0@7,8", "up0@7,8"}));

    // A disabled forwarder forwards nothing.
    world->FindObjectOfType<FingerEvents>()->SetEnabled(false);
    // Finger 0 was lifted above, so this is a fresh down that would be heard if the component
    // still forwarded.
    touch.Down(0, {1, 1});
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

// Each case breaks one binding in one way. The load has to return false, and the error has to
// contain the given fragment, either the path to the bad value or the value itself.
TEST_F(InputFingerEvents, BadBindingsFailTheLoadNamingTheValue) {
    struct Case {
        const char* binding;
        const char* expected;
    };
    const Case cases[] = {
        // A method nobody registers.
        {R"({ "target": {"ref": "input"}, "method": "Missing" })", "/onFingerDown/0/method"},
        // A component type that does not exist.
        {R"({ "target": {"ref": "input"}, "component": "Nope", "method": "Ping" })",
         "unknown component type \"Nope\""},
        // No target.
        {R"({ "method": "Ping" })", "a call needs a target object"},
        // A key a binding does not have.
        {R"({ "target": {"ref": "input"}, "method": "Ping", "arg": 1 })", "unknown field \"arg\""},
    };
    UseTempAssets();
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives every case a file of its own, so no case loads a scene written for
        // another.
        const std::string path = "scenes/bad" + std::to_string(n++) + ".json";
        // The binding is spliced in as the only entry of `onFingerDown`, so its index in the error
        // path is 0.
        WriteFile(path, std::string(R"({ "objects": [
            { "id": "input", "components": [ { "type": "TouchProbe" } ] },
            { "components": [ { "type": "FingerEvents", "onFingerDown": [ )") +
                            c.binding + " ] } ] } ] }");
        EXPECT_FALSE(world->LoadScene(path)) << c.binding;
        EXPECT_NE(world->LastLoadError().find(c.expected), std::string::npos) << world->LastLoadError();
    }
}

class InputMethodBinding : public InputTouch {};

TEST_F(InputMethodBinding, OneArgumentMethodsAreCalledByNameAndNoArgumentCallsSkipThem) {
    auto* go = GameObject::Create("probe");
    auto* probe = go->AddComponent<TouchProbe>();
    Finger f;
    f.index = 2;
    f.screenPosition = {3, 4};

    // The result counts the receivers: one component on the object has the method and accepts a
    // Finger.
    EXPECT_EQ(go->SendMessage("OnFingerUp", f), 1);
    EXPECT_TRUE(probe->Invoke("Ping", f)) << "a method taking nothing takes a call with an argument";
    EXPECT_FALSE(probe->Invoke("OnFingerUp")) << "a method taking a Finger needs one";
    // The argument has to be of the parameter's own type; an int is not turned into a Finger, and
    // the call reports false instead of running.
    EXPECT_FALSE(probe->Invoke("OnFingerUp", 5)) << "an argument of another type finds no method";
    EXPECT_EQ(Take(), (Lines{"up2@3,4", "ping"}));

    const TypeInfo& type = probe->GetType();
    // The second parameter narrows the lookup by argument type: a type finds methods that accept
    // it, null asks for a call without an argument, and leaving it out matches on the name alone.
    ASSERT_NE(type.FindMethod("OnFingerUp", &typeid(Finger)), nullptr);
    EXPECT_EQ(type.FindMethod("OnFingerUp", nullptr), nullptr);
    EXPECT_NE(type.FindMethod("OnFingerUp"), nullptr) << "the name-only lookup still finds it";
}

TEST_F(InputMethodBinding, ClonedBindingsPointAtTheCloneAndCodeListenersStayBehind) {
    UseTempAssets();
    WriteFile("templates/pad.json", R"({ "objects": [
        { "id": "root", "components": [ { "type": "TouchProbe" }, { "type": "FingerEvents",
            "onFingerDown": [ { "target": {"ref": "root"}, "method": "Ping" } ] } ] } ] })");
    WriteFile("scenes/pad.json", R"({ "objects": [ { "id": "pad", "template": "templates/pad.json" } ] })");
    ASSERT_TRUE(world->LoadScene("scenes/pad.json")) << world->LastLoadError();
    auto* original = world->FindObjectOfType<FingerEvents>();
    int inCode = 0;
    // Added to the original before it is copied, so a copy that took code listeners along would
    // show in ListenerCount and in `inCode`.
    original->onFingerDown.AddListener([&](const Finger&) { ++inCode; });

    GameObject* copy = world->Instantiate(*original->GetGameObject());
    auto* copied = copy->GetComponent<FingerEvents>();
    ASSERT_EQ(copied->onFingerDown.bindings.size(), 1u);
    // The binding referred to its own root object, so the copy's has to refer to the copy. Left as
    // it was, both bindings would ping the original.
    EXPECT_EQ(copied->onFingerDown.bindings[0].target.Get(), copy);
    EXPECT_EQ(copied->onFingerDown.ListenerCount(), 0);

    Touch::Get().Down(0, {1, 1});
    Frames(1);
    // One ping comes from the original's binding and one from the copy's, each on its own probe.
    // The code listener runs only for the original, hence 1.
    EXPECT_EQ(Take(), (Lines{"ping", "ping"}));
    EXPECT_EQ(inCode, 1);
}

} // namespace
