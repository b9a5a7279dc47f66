/*
 * Plays animator controllers in a headless world with chosen frame steps and checks the state, the
 * pose and the animation events that result. Small builders put together clips, tracks and states,
 * and the fixture's Make wires them to a model of three nested objects. The tests then set
 * triggers, step frames and read the animator, the transforms or the calls noted by AnimProbe.
 * Those calls sit in one static list shared by all probes, so it must be emptied before a new
 * model's events are counted. The last two tests go through JSON assets instead, for loading and
 * for load errors.
 */
#include "platform/anim/animate_step.h"
#include "platform/anim/animator.h"
#include "platform/assets/asset_store.h"
#include "platform/fx/particle_system.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace engine;

namespace {

// A binary fraction, so clip times add up exactly and keys land on frames.
constexpr float ANIM_DT = 1.0f / 64;

/// Receives animation events and notes when they came.
class AnimProbe : public Component {
    SNAPFIT_OBJECT(AnimProbe)
public:
    struct Call {
        std::string name;
        float stateTime;
        float normalized;
    };
    // Static, so a record outlives the probe that made it: Kill destroys its own object and the
    // test still reads the call afterwards. The price is that nothing empties the list by itself,
    // so the fixture's constructor and each table row clear it.
    static inline std::vector<Call> calls;
    // Counts how often the object was switched on, which shows whether a flag track toggles it
    // once or again and again.
    int enables = 0;

    void OnEnable() override { ++enables; }
    void A() { Note("A"); }
    void B() { Note("B"); }
    void C() { Note("C"); }
    void Hide() {
        // Noted before the object is hidden, so the entry shows the animator's times as they were
        // when the event fired.
        Note("Hide");
        GetGameObject()->SetActive(false);
    }
    void Kill() {
        // Noted first, because DestroyImmediate takes the object with this probe and its animator;
        // nothing here may use them after that call.
        Note("Kill");
        DestroyImmediate(GetGameObject());
    }

private:
    void Note(const char* name) {
        const Animator* a = GetComponent<Animator>();
        // The times are -1 when there is no Animator on the probe's own object, a value no playing
        // state gives.
        calls.push_back({name, a ? a->StateTime() : -1.0f, a ? a->NormalizedTime() : -1.0f});
    }
};

// Animation events name their method as a string, so a method has to be registered here under that
// string before an event can reach it. The registration also lets the scene JSON below create the
// component by its type name.
SNAPFIT_REGISTER(AnimProbe, void) {
    t.Method("A", &AnimProbe::A)
        .Method("B", &AnimProbe::B)
        .Method("C", &AnimProbe::C)
        .Method("Hide", &AnimProbe::Hide)
        .Method("Kill", &AnimProbe::Kill);
}

// Keeps order and repeats, so a comparison also catches an event fired twice or out of turn.
std::vector<std::string> Names(const std::vector<AnimProbe::Call>& calls) {
    std::vector<std::string> out;
    for (auto& c : calls) out.push_back(c.name);
    return out;
}

AnimationClip Clip(float length, bool loop, std::vector<AnimationTrack> tracks = {},
                   std::vector<AnimationEvent> events = {}) {
    AnimationClip c;
    c.length = length;
    c.loop = loop;
    c.tracks = std::move(tracks);
    c.events = std::move(events);
    return c;
}

// Leaves the state's speed at its default; the JSON test is the one that sets another.
AnimatorState State(std::string name, AnimationClip clip) {
    AnimatorState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    return s;
}

// Fills the blended kind of track, whose values are interpolated between keys. The keys must be
// given in time order.
AnimationTrack Keys(std::string path, AnimatedProperty property, std::vector<VectorKey> keys) {
    AnimationTrack t;
    t.path = std::move(path);
    t.property = property;
    t.keys = std::move(keys);
    return t;
}

// An Active track takes its steps from flags and not from keys, and the loader rejects one without
// them.
AnimationTrack Flags(std::string path, std::vector<FlagKey> flags) {
    AnimationTrack t;
    t.path = std::move(path);
    t.property = AnimatedProperty::Active;
    t.flags = std::move(flags);
    return t;
}

// Has no tracks and no events, so while it plays the pose stays as built and no call is noted.
// Given first in the list, it is the state an animator starts in.
AnimatorState Idle() { return State("Idle", Clip(1, true)); }

class AnimTest : public testkit::Headless {
protected:
    // Drops the calls left by the test before, as the static list lives on between fixtures.
    AnimTest() { AnimProbe::calls.clear(); }

    /// An animator with a probe on "model", its child "Arm" (with a child "Light", inactive),
    /// playing the given states; "*" -> each non-default state on a trigger of its name.
    Animator* Make(std::vector<AnimatorState> states, std::vector<AnimatorTransition> transitions = {}) {
        auto c = std::make_shared<AnimatorController>();
        c->states = std::move(states);
        // Reads c->states, since the parameter was moved from above. It starts at 1 because state
        // 0 is the default: {Idle, Run} yields one transition, from any state to Run on the
        // trigger "Run". With a single state the list stays empty.
        if (transitions.empty())
            for (size_t i = 1; i < c->states.size(); ++i)
                transitions.push_back({AnimatorTransition::ANY_STATE, c->states[i].name, c->states[i].name});
        c->transitions = std::move(transitions);
        controllers.push_back(c);
        GameObject* root = GameObject::Create("model");
        arm = GameObject::Create("Arm", root->GetTransform())->GetTransform();
        // A place that no track here uses, so an arm that was never animated can be told from one
        // driven to a key.
        arm->SetLocalPosition({5, 5, 5});
        GameObject* lightObject = GameObject::Create("Light", arm);
        // Switched off before the probe is added, so that enables still stands at 0 when a clip
        // first switches the light on.
        lightObject->SetActive(false);
        light = lightObject->AddComponent<AnimProbe>();
        root->AddComponent<AnimProbe>(); // receives the events
        auto* animator = root->AddComponent<Animator>();
        animator->controller = c.get();
        return animator;
    }

    // Keeps each controller alive for the length of the test, since Make hands the animator a bare
    // pointer and its own shared_ptr ends with the call.
    std::vector<std::shared_ptr<AnimatorController>> controllers;
    Transform* arm = nullptr;
    AnimProbe* light = nullptr;
};

void ExpectPoseNear(const glm::vec3& got, const glm::vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(AnimTest, TriggerEntersTheStateAndItsKeysApplyAtTheirTimes) {
    // At frame 16 the time is 16/64 = 0.25 s, halfway from the first position key to the second,
    // so x = 1 and the yaw is 180 * 0.25 = 45. At frame 48, 0.75 s, the scale is halfway from 1 to
    // 3, which gives 2.
    const AnimatorState run = State(
        "Run",
        Clip(1, false,
             {Keys("Arm", AnimatedProperty::Position, {{0, {0, 0, 0}}, {0.5f, {2, 0, 0}}, {1, {2, 4, 0}}}),
              Keys("Arm", AnimatedProperty::Rotation, {{0, {0, 0, 0}}, {1, {0, 180, 0}}}),
              Keys("", AnimatedProperty::Scale, {{0.5f, {1, 1, 1}}, {1, {3, 3, 3}}})}));
    Animator* a = Make({Idle(), run});
    Transform* self = a->GetTransform();
    Frames(8);
    EXPECT_EQ(a->CurrentStateName(), "Idle");
    ExpectPoseNear(arm->LocalPosition(), {5, 5, 5}); // Idle animates nothing

    a->SetTrigger("Run");
    struct Row {
        int frames; // since the trigger
        glm::vec3 position;
        float yaw;
        float scale;
        float normalized;
    };
    int done = 0;
    for (Row r : {Row{16, {1, 0, 0}, 45, 1, 0.25f},  // between the first two keys
                  Row{32, {2, 0, 0}, 90, 1, 0.5f},   // on a key; scale held before its first key
                  Row{48, {2, 2, 0}, 135, 2, 0.75f}, // between the last two
                  Row{64, {2, 4, 0}, 180, 3, 1},     // the end of the one-shot clip
                  Row{100, {2, 4, 0}, 180, 3, 1}}) { // held there
        // Row frames count from the trigger, so each row steps just the difference: 16, 16, 16, 16
        // and then 36.
        Frames(r.frames - done, ANIM_DT);
        done = r.frames;
        SCOPED_TRACE(r.frames);
        EXPECT_EQ(a->CurrentStateName(), "Run");
        EXPECT_FALSE(a->IsTriggerSet("Run")) << "the transition uses the trigger up";
        ExpectPoseNear(arm->LocalPosition(), r.position);
        EXPECT_NEAR(arm->LocalEulerAngles().y, r.yaw, 1e-2f);
        ExpectPoseNear(self->LocalScale(), glm::vec3(r.scale));
        EXPECT_FLOAT_EQ(a->NormalizedTime(), r.normalized);
    }
}

TEST_F(AnimTest, TriggerWaitsForAStateThatUsesItUnlessReset) {
    const AnimatorState run = State("Run", Clip(1, false));
    // Explicit transitions replace the any-state ones Make would add. Here "Run" can be used from
    // Idle alone and "Back" from Run alone, which is what leaves a trigger waiting.
    Animator* a = Make({Idle(), run}, {{"Idle", "Run", "Run"}, {"Run", "Idle", "Back"}});
    a->SetTrigger("Run");
    Frames(1, ANIM_DT);
    ASSERT_EQ(a->CurrentStateName(), "Run");

    a->SetTrigger("Run"); // no transition out of Run uses it
    Frames(2, ANIM_DT);
    EXPECT_EQ(a->CurrentStateName(), "Run");
    // One frame entered the state and two more followed, and the entering frame counts in full,
    // which makes 3/64 s.
    EXPECT_FLOAT_EQ(a->StateTime(), 3 * ANIM_DT) << "a waiting trigger does not restart the state";
    EXPECT_TRUE(a->IsTriggerSet("Run"));

    // Both triggers are now set. This frame uses "Back" to reach Idle and stops there; the next
    // one finds "Run" still waiting and goes on.
    a->SetTrigger("Back");
    Frames(1, ANIM_DT);
    EXPECT_EQ(a->CurrentStateName(), "Idle") << "one transition per frame";
    Frames(1, ANIM_DT);
    EXPECT_EQ(a->CurrentStateName(), "Run") << "the waiting trigger fires from Idle";
    EXPECT_FLOAT_EQ(a->StateTime(), ANIM_DT);

    a->SetTrigger("Back");
    // Taken back before a frame has looked at it, so the trigger has no effect.
    a->ResetTrigger("Back");
    Frames(2, ANIM_DT);
    EXPECT_EQ(a->CurrentStateName(), "Run");

    // The controller has no such trigger. The warning comes from SetTrigger itself, as no frame
    // runs before the count, and the second call adds none.
    a->SetTrigger("Jump");
    a->SetTrigger("Jump");
    EXPECT_EQ(log.Count(LogLevel::Warning, "no transition fires on the trigger \"Jump\""), 1);
}

TEST_F(AnimTest, AnyStateTransitionRestartsTheStateItIsIn) {
    Animator* a = Make({Idle(), State("Run", Clip(1, false))});
    a->SetTrigger("Run");
    Frames(32, ANIM_DT);
    ASSERT_FLOAT_EQ(a->StateTime(), 0.5f);
    // Run is already current at 0.5 s. A restart makes the time 1/64 s after the next frame,
    // whereas playing on would make it 33/64.
    a->SetTrigger("Run");
    Frames(1, ANIM_DT);
    EXPECT_EQ(a->CurrentStateName(), "Run");
    EXPECT_FLOAT_EQ(a->StateTime(), ANIM_DT);
}

TEST_F(AnimTest, EventsFireOncePerPassWhateverTheFrameStep) {
    const AnimatorState run = State("Run", Clip(1, false, {}, {{0, "A"}, {0.5f, "B"}, {1, "C"}}));
    struct Row {
        float dt;
        int frames;
    };
    for (Row r : {Row{1.0f / 60, 200}, // frames that never land on an event's time
                  Row{ANIM_DT, 200},   // frames that land on every one
                  Row{0.3f, 10},       // each frame passes at most one event
                  Row{2.5f, 2}}) {     // one frame passes them all
        SCOPED_TRACE(r.dt);
        AnimProbe::calls.clear();
        Animator* a = Make({Idle(), run});
        a->SetTrigger("Run");
        Frames(r.frames, r.dt);
        // Has to be an ASSERT, as the loop below indexes three calls.
        ASSERT_EQ(Names(AnimProbe::calls), (std::vector<std::string>{"A", "B", "C"}));
        const float at[] = {0, 0.5f, 1};
        for (int i = 0; i < 3; ++i) {
            // Fired in the frame that passed the event's time: the pose is already that frame's.
            const float t = AnimProbe::calls[static_cast<size_t>(i)].stateTime;
            EXPECT_GE(t, at[i]);
            // The call may come late by at most one frame. With steps of 0.3 the event at 0.5 is
            // passed in the second frame, at state time 0.6, which is within 0.5 to 0.8.
            EXPECT_LE(t, at[i] + r.dt);
        }
        // Rows share one world, so the finished model is switched off and cannot add calls to the
        // next row's list.
        a->GetGameObject()->SetActive(false);
    }
}

TEST_F(AnimTest, LoopingClipFiresEachPassAndOneShotOnce) {
    struct Row {
        bool loop;
        float dt;
        int frames;
        // An event at exactly the time a frame ends on is not counted yet, except at the clip's
        // end. In the 0.75 s row the second pass stops at 0.25, right on B, so b is 1 while a is
        // 2. After 2 s the fourth end has fired but the fifth start has not, so a and c are both
        // 4.
        int a, b, c; // calls of the events at 0, 0.25 and 0.5 (the clip's end)
        float normalized;
    };
    for (Row r : {Row{true, ANIM_DT, 128, 4, 4, 4, 4},  // 2 s of a 0.5 s loop, frame by frame
                  Row{true, 2.0f, 1, 4, 4, 4, 4},       // the same 2 s in one frame
                  Row{true, 0.75f, 1, 2, 1, 1, 1.5f},   // over the wrap: the end's event, then the start's
                  Row{false, ANIM_DT, 128, 1, 1, 1, 1}, // one-shot: each once, then it holds
                  Row{false, 2.0f, 1, 1, 1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "loop " << r.loop << " dt " << r.dt);
        AnimProbe::calls.clear();
        Animator* a =
            Make({Idle(), State("Run", Clip(0.5f, r.loop, {}, {{0, "A"}, {0.25f, "B"}, {0.5f, "C"}}))});
        a->SetTrigger("Run");
        Frames(r.frames, r.dt);
        const auto names = Names(AnimProbe::calls);
        EXPECT_EQ(std::count(names.begin(), names.end(), "A"), r.a);
        EXPECT_EQ(std::count(names.begin(), names.end(), "B"), r.b);
        EXPECT_EQ(std::count(names.begin(), names.end(), "C"), r.c);
        // A loop keeps counting passes, so 2 s of a 0.5 s clip reads 4, while a one-shot stays at
        // 1.
        EXPECT_FLOAT_EQ(a->NormalizedTime(), r.normalized);
        a->GetGameObject()->SetActive(false);
    }
}

TEST_F(AnimTest, ActiveFlagStepsWithoutBlending) {
    Animator* a = Make(
        {Idle(),
         State("Run", Clip(1, false, {Flags("Arm/Light", {{0, false}, {0.5f, true}, {0.75f, false}})}))});
    GameObject* lightObject = light->GetGameObject();
    a->SetTrigger("Run");
    struct Row {
        int frame;
        bool active;
    };
    int done = 0;
    // Each pair straddles a key: 0.5 s is frame 32 and 0.75 s is frame 48, and the flag already
    // holds on the frame that lands on it. Frame 80 is past the end of the clip, where the last
    // flag stays.
    for (Row r : {Row{31, false}, Row{32, true}, Row{47, true}, Row{48, false}, Row{80, false}}) {
        Frames(r.frame - done, ANIM_DT);
        done = r.frame;
        EXPECT_EQ(lightObject->ActiveSelf(), r.active) << "frame " << r.frame;
    }
    EXPECT_EQ(light->enables, 1) << "switched on once, then held";
}

TEST_F(AnimTest, EventThatHidesOrDestroysTheAnimatorEndsThePass) {
    for (const char* method : {"Hide", "Kill"}) {
        SCOPED_TRACE(method);
        AnimProbe::calls.clear();
        Animator* a = Make({Idle(), State("Run", Clip(1, false, {}, {{0.2f, method}, {0.4f, "A"}}))});
        // The bare pointer dangles once Kill has run, so the else branch asks this Ref, which
        // turns false when its object is destroyed.
        Ref<Animator> ref = a;
        a->SetTrigger("Run");
        Frames(1, 1.0f); // one frame over both events
        EXPECT_EQ(Names(AnimProbe::calls), std::vector<std::string>{method})
            << "the rest of the pass is not played";
        if (std::string(method) == "Hide") {
            a->GetGameObject()->SetActive(true);
            EXPECT_EQ(a->CurrentStateName(), "Idle") << "enabled again, it starts over";
            // Hidden again so that this model does not play on beside the one made for "Kill".
            a->GetGameObject()->SetActive(false);
        } else {
            EXPECT_FALSE(ref);
        }
        // Steps the world once more with the animator hidden or gone.
        Frames(1, ANIM_DT);
    }
}

TEST_F(AnimTest, TrackThatHidesItsOwnObjectEndsThePass) {
    // The frame of 1 s runs past the hiding flag at 0.25 and the event at 0.5. The pose is applied
    // before events are fired, so the object is already off when the event's turn comes.
    Animator* a =
        Make({Idle(), State("Run", Clip(1, false, {Flags("", {{0, true}, {0.25f, false}})}, {{0.5f, "A"}}))});
    a->SetTrigger("Run");
    Frames(1, 1.0f);
    EXPECT_FALSE(a->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(AnimProbe::calls.empty()) << "no events on an object the clip has just hidden";
}

// Animators come before particle systems in the frame, whichever joined first: a shot
// played from an animation event is emitted in that same frame.
TEST_F(AnimTest, EventPlaysParticlesInTheSameFrame) {
    GameObject* go = GameObject::Create("tank");
    // Built while inactive, so that nothing starts before the particle settings and the controller
    // are in place.
    go->SetActive(false);
    auto* shot = go->AddComponent<ParticleSystem>();
    // With no play on awake and no steady rate, the event is the one thing that can start the
    // system, and the burst of 3 at time 0 accounts for every particle counted.
    shot->playOnAwake = false;
    shot->looping = false;
    shot->rateOverTime = 0;
    shot->bursts = {{0, 3}};
    auto controller = std::make_shared<AnimatorController>();
    // The only state is also the default, so its event at time 0 fires in the first frame without
    // a trigger.
    controller->states = {State("Fire", Clip(1, false, {}, {{0, "Play"}}))};
    auto* animator = go->AddComponent<Animator>();
    animator->controller = controller.get();
    go->SetActive(true);
    Frames(1, ANIM_DT);
    EXPECT_TRUE(shot->IsPlaying());
    EXPECT_EQ(shot->ParticleCount(), 3);
}

TEST_F(AnimTest, EventWithoutAReceiverWarnsOnce) {
    Animator* a = Make({State("Loop", Clip(0.25f, true, {}, {{0.1f, "Nobody"}}))});
    // 64 frames are 1 s, four passes of the 0.25 s clip, so the event comes up four times and is
    // warned about once.
    Frames(64, ANIM_DT);
    EXPECT_FLOAT_EQ(a->NormalizedTime(), 4);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no component has the method \"Nobody\""), 1);
}

TEST_F(AnimTest, DisabledAnimatorHoldsAndStartsOverWhenEnabled) {
    Animator* a = Make({Idle(), State("Run", Clip(1, false))});
    a->SetTrigger("Run");
    Frames(8, ANIM_DT);
    a->SetEnabled(false);
    Frames(8, ANIM_DT);
    EXPECT_FLOAT_EQ(a->StateTime(), 8 * ANIM_DT) << "a disabled animator does not advance";
    // Enabling alone puts the animator back in its default state; no frame is needed before the
    // check.
    a->SetEnabled(true);
    EXPECT_EQ(a->CurrentStateName(), "Idle");
    ASSERT_NE(AnimateStep::Find(*world), nullptr);
    // A count of 1 shows that going off and on again did not enter the animator in the step twice.
    EXPECT_EQ(AnimateStep::Find(*world)->Count(AnimateStep::Stage::Animators), 1u);
}

// A controller asset, a scene naming it, a clone of the model: all from files.
TEST_F(AnimTest, AnimatorLoadsFromJsonAndClonesShareTheController) {
    UseTempAssets();
    // Run plays at speed 2, so its 1 s clip lasts half a second of world time. The keys, the flag
    // and the event are given in clip time.
    WriteFile("anim/model.json", R"({
      "type": "AnimatorController", "defaultState": "Idle",
      "states": [
        { "name": "Idle", "clip": { "length": 1, "loop": true } },
        { "name": "Run", "speed": 2, "clip": { "length": 1,
            "tracks": [ { "path": "Arm", "property": "Position",
                          "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [0, 8, 0] } ] },
                        { "path": "Arm/Light", "property": "Active", "flags": [ { "time": 0.5, "active": true } ] } ],
            "events": [ { "time": 0.25, "function": "A" } ] } } ],
      "transitions": [ { "from": "Idle", "to": "Run", "trigger": "Run" } ] })");
    WriteFile("scenes/s.json", R"({ "objects": [
      { "id": "model", "name": "Model",
        "components": [ { "type": "Animator", "controller": { "asset": "anim/model.json" } }, { "type": "AnimProbe" } ] },
      { "id": "arm", "name": "Arm", "parent": "model" },
      { "id": "light", "name": "Light", "parent": "arm", "active": false } ] })");
    ASSERT_TRUE(world->LoadScene("scenes/s.json")) << world->LastLoadError();
    Animator* a = world->FindObjectOfType<Animator>();
    ASSERT_NE(a, nullptr);
    // Cloned before the trigger is set, so both copies begin in Idle and whatever differs later
    // comes from playing.
    Animator* b = world->Instantiate(*a->GetGameObject())->GetComponent<Animator>();
    EXPECT_EQ(b->controller.Get(), a->controller.Get());
    EXPECT_EQ(a->CurrentStateName(), "Idle");

    a->SetTrigger("Run");
    // 16/64 s at speed 2 is 0.5 of clip time: the arm is halfway to 8, at 4, the light's flag at
    // 0.5 has just taken hold and the event at 0.25 has been passed.
    Frames(16, ANIM_DT); // 0.25 s at speed 2: half the clip
    Transform* armA = a->GetTransform()->Find("Arm");
    EXPECT_NEAR(armA->LocalPosition().y, 4, 1e-4f);
    EXPECT_TRUE(a->GetTransform()->Find("Arm/Light")->GetGameObject()->ActiveSelf());
    // The clone's probe writes to the same list, so a single "A" also shows that the clone fired
    // nothing.
    EXPECT_EQ(Names(AnimProbe::calls), std::vector<std::string>{"A"});
    EXPECT_EQ(b->CurrentStateName(), "Idle") << "the clone plays on its own";
    EXPECT_NEAR(b->GetTransform()->Find("Arm")->LocalPosition().y, 0, 1e-6f);
    EXPECT_EQ(log.Count(LogLevel::Warning, ""), 0) << log.All();
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << log.All();
}

TEST_F(AnimTest, BadControllerIsOneErrorNamingWhere) {
    UseTempAssets();
    const std::string head = R"({ "type": "AnimatorController", )";
    // body completes the controller's JSON, path is the place in it the error must name, and
    // message is a part of the expected text.
    struct Row {
        const char* body;
        const char* path;
        const char* message;
    };
    int n = 0;
    for (
        Row r :
        {Row{R"("states": [])", "/", "at least one state"},
         Row{R"("states": [ { "name": "A" } ], "transitions": [ { "from": "A", "to": "B", "trigger": "t" } ])",
             "/transitions/0/to", "no state is named \"B\""},
         Row{R"("states": [ { "name": "A" } ], "transitions": [ { "from": "Z", "to": "A", "trigger": "t" } ])",
             "/transitions/0/from", "no state is named \"Z\""},
         Row{R"("states": [ { "name": "A" } ], "defaultState": "B")", "/defaultState", "no state is named"},
         Row{R"("states": [ { "name": "A" }, { "name": "A" } ])", "/states/1", "two states are named"},
         Row{R"("states": [ { "name": "A", "clip": { "length": 0 } } ])", "/states/0/clip/length",
             "expected a number from 0.001 to 3600"},
         Row{R"("states": [ { "name": "A", "clip": { "tracks": [ { "property": "Position",
                       "keys": [ { "time": 0.5 }, { "time": 0.2 } ] } ] } } ])",
             "/states/0/clip/tracks/0/keys/1", "times must run in order"},
         Row{R"("states": [ { "name": "A", "clip": { "tracks": [ { "property": "Active",
                       "keys": [ { "time": 0 } ] } ] } } ])",
             "/states/0/clip/tracks/0", "an Active track needs \"flags\""},
         Row{R"("states": [ { "name": "A", "clip": { "tracks": [ { "property": "Colour" } ] } } ])",
             "/states/0/clip/tracks/0/property", "expected one of \"Position\""},
         Row{R"("states": [ { "name": "A", "clip": { "events": [ { "time": 2, "function": "F" } ] } } ])",
             "/states/0/clip/events/0", "lies outside the clip"}}) {
        // Each row gets a file name of its own, so no row can be answered with what was loaded for
        // another.
        const std::string file = "bad" + std::to_string(n++) + ".json";
        WriteFile(file, head + r.body + " }");
        // A new context for each row, so the error read below cannot be left over from the row
        // before.
        LoadContext ctx;
        EXPECT_EQ(AssetStore::Get().Load(file, ctx), nullptr) << r.body;
        // The text must hold file, place and a closing colon, as in "bad1.json: at
        // /transitions/0/to:", so a path that is merely a prefix of the reported one does not
        // pass.
        EXPECT_NE(ctx.error.find(file + ": at " + r.path + ":"), std::string::npos) << ctx.error;
        EXPECT_NE(ctx.error.find(r.message), std::string::npos) << ctx.error;
    }
}

} // namespace
