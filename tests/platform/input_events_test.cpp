#include "platform/input/input_events.h"
#include "platform/input/keyboard.h"
#include "platform/log/log.h"
#include "platform/object/reflect.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

/// What a consumer sees in its Update: the frame's events and the held state then.
struct InputSeen {
    std::vector<InputEvent> events;
    bool ctrlHeld = false;
    bool zHeld = false;
    bool rightHeld = false;
    KeyMods mods = KeyMods::None;
    glm::vec2 pointer{0.0f};
};

struct InputProbe : Component {
    SNAPFIT_OBJECT(InputProbe)
public:
    static inline std::vector<InputSeen>* seen = nullptr;
    void Update() override {
        const InputEvents& in = InputEvents::Get();
        if (seen)
            seen->push_back({in.Events(), in.KeyHeld(Key::Ctrl), in.KeyHeld(Key::Z),
                             in.ButtonHeld(MouseButton::Right), in.Mods(), in.PointerPosition()});
    }
};

SNAPFIT_REGISTER(InputProbe, void) {}

class KeyboardAndMouse : public testkit::Headless {
protected:
    KeyboardAndMouse() {
        InputProbe::seen = &seen;
        world->CreateGameObject("probe")->AddComponent<InputProbe>();
    }
    ~KeyboardAndMouse() override { InputProbe::seen = nullptr; }
    std::vector<InputSeen> seen;
};

TEST_F(KeyboardAndMouse, EachFramesUpdateReadsThatFramesEventsAndWhatIsHeldAfterThem) {
    InputEvents& in = InputEvents::Get();
    const glm::vec2 at{30, 40};
    // Given out of order: events keep the order they were given within their frame.
    in.Push(InputEvent::KeyDown(Key::Z, KeyMods::Ctrl, 1));
    in.Push(InputEvent::KeyDown(Key::Ctrl, KeyMods::Ctrl, 0));
    in.Push(InputEvent::Typed("1.5", 1));
    in.Push(InputEvent::ButtonDown(MouseButton::Right, at, 1));
    // Pressed and released within one frame: both are seen, nothing is held after.
    in.Push(InputEvent::KeyUp(Key::Z, KeyMods::Ctrl, 2));
    in.Push(InputEvent::KeyUp(Key::Ctrl, KeyMods::None, 2));
    in.Push(InputEvent::ButtonUp(MouseButton::Right, at, 2));
    in.Push(InputEvent::MouseMove({5, 6}, 2));
    EXPECT_EQ(in.Pending(), 8u);

    Frames(4);
    ASSERT_EQ(seen.size(), 4u);
    ASSERT_EQ(seen[0].events.size(), 1u);
    EXPECT_TRUE(seen[0].ctrlHeld);
    EXPECT_EQ(seen[0].mods, KeyMods::Ctrl);

    ASSERT_EQ(seen[1].events.size(), 3u);
    EXPECT_EQ(seen[1].events[0], InputEvent::KeyDown(Key::Z, KeyMods::Ctrl, 1));
    EXPECT_EQ(seen[1].events[1].text, "1.5");
    EXPECT_EQ(seen[1].events[2].kind, InputKind::Button);
    EXPECT_TRUE(seen[1].zHeld && seen[1].ctrlHeld && seen[1].rightHeld);
    EXPECT_EQ(seen[1].pointer, at);

    EXPECT_EQ(seen[2].events.size(), 4u);
    EXPECT_FALSE(seen[2].zHeld || seen[2].ctrlHeld || seen[2].rightHeld);
    EXPECT_EQ(seen[2].mods, KeyMods::None);
    EXPECT_EQ(seen[2].pointer, glm::vec2(5, 6));

    // The list is the frame's alone; the pointer stays where it was.
    EXPECT_TRUE(seen[3].events.empty());
    EXPECT_EQ(seen[3].pointer, glm::vec2(5, 6));
    EXPECT_EQ(in.Pending(), 0u);
}

TEST_F(KeyboardAndMouse, AnEventForNoFrameOrAPassedOneComesAtTheNextInputStep) {
    Frames(3);
    seen.clear();
    InputEvents& in = InputEvents::Get();
    in.Push(InputEvent::KeyDown(Key::Enter));         // the next frame
    in.Push(InputEvent::KeyDown(Key::Escape, {}, 1)); // passed
    in.Push(InputEvent::KeyDown(Key::Tab, {}, 1000)); // far ahead: waits
    Frames(1);
    ASSERT_EQ(seen.size(), 1u);
    // In the order of their frames, as the touch layer takes its own.
    ASSERT_EQ(seen[0].events.size(), 2u);
    EXPECT_EQ(seen[0].events[0].key, Key::Escape);
    EXPECT_EQ(seen[0].events[1].key, Key::Enter);
    EXPECT_EQ(in.Pending(), 1u);
}

TEST(KeyNames, EveryKeyButtonAndSetOfModifiersReadsBackFromItsName) {
    for (int i = 0; i < KEY_COUNT; ++i) {
        const auto key = static_cast<Key>(i);
        EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
    }
    for (int i = 0; i < MOUSE_BUTTON_COUNT; ++i) {
        const auto button = static_cast<MouseButton>(i);
        EXPECT_EQ(ButtonFromName(ButtonName(button)), button);
    }
    for (int bits = 0; bits < 8; ++bits) {
        const auto mods = static_cast<KeyMods>(bits);
        EXPECT_EQ(ModsFromName(ModsName(mods)), mods) << ModsName(mods);
    }
    EXPECT_EQ(ModsName(KeyMods::Ctrl | KeyMods::Alt), "ctrl+alt");
    EXPECT_EQ(ModsFromName("alt+shift"), KeyMods::Alt | KeyMods::Shift);
    // Names are the engine's own spellings: no case folding, no SDL names, no repeats.
    for (const char* bad : {"A", "Escape", "return", "kp_enter", "f13", ""})
        EXPECT_FALSE(KeyFromName(bad)) << bad;
    for (const char* bad : {"ctrl+ctrl", "ctrl+", "+shift", "Ctrl", "meta", "ctrl shift"})
        EXPECT_FALSE(ModsFromName(bad)) << bad;
    EXPECT_FALSE(ButtonFromName("x1"));
}

TEST(TypedText, IsValidUtf8OfPrintableCharactersWithinItsLength) {
    struct Row {
        std::string text;
        bool typed;
    };
    const Row rows[] = {
        {"7", true},
        {"-0.25", true},
        {"\xc3\xa9t\xc3\xa9", true}, // "été"
        {"\xe2\x98\x85", true},      // a star, three bytes
        {"\xf0\x9f\x99\x82", true},  // an emoji, four bytes
        {std::string(MAX_TYPED_TEXT, 'x'), true},
        {"", false},
        {std::string(MAX_TYPED_TEXT + 1, 'x'), false},
        {"a\tb", false},                 // Tab is a key
        {"\x7f", false},                 // DEL
        {"\xc2\x85", false},             // a C1 control (next line)
        {"\xc3", false},                 // cut short
        {"\xc0\xaf", false},             // overlong '/'
        {"\xed\xa0\x80", false},         // a surrogate
        {"\xf4\x90\x80\x80", false},     // past U+10FFFF
        {"\x80", false},                 // a lone continuation byte
        {std::string("a\0b", 3), false}, // NUL
    };
    for (const Row& row : rows) EXPECT_EQ(IsTypedText(row.text), row.typed) << PrintableText(row.text);
}

} // namespace
