/*
 * Checks small helpers: phone or tablet classification, the tables of shared waits and vectors,
 * and the empty-list test. The classification reads its input from global screen state, so its
 * fixture puts the default screen back after each row. The two tables pin shared constants to
 * exact values, and the last test runs two coroutines on one wait object to show that they do not
 * disturb each other.
 */
#include "core/utils/device_utils.h"
#include "core/utils/ilist_extensions.h"
#include "core/utils/vector3_utils.h"
#include "core/utils/wait_utils.h"
#include "platform/object/reflect.h"
#include "platform/time/screen.h"
#include "platform/time/time.h"
#include "testkit/engine/headless.h"

#include <cmath>

using namespace Orvel::Core::Runtime::Utils;
using Orvel::Core::Runtime::Extensions::IListExtensions;

namespace {

struct DeviceRow {
    int width, height;
    float dpi;
    DeviceType expected;
    const char* why;
};

class DeviceUtilsTest : public ::testing::TestWithParam<DeviceRow> {
protected:
    // Screen settings are global and would otherwise leak into later tests, so the headless
    // default phone is restored.
    ~DeviceUtilsTest() override { engine::Screen::Set(1080, 1920, 420); }
};

TEST_P(DeviceUtilsTest, Classifies) {
    const auto& r = GetParam();
    // GetDeviceType takes no arguments, so the row has to be written to the global screen before
    // the call.
    engine::Screen::Set(r.width, r.height, r.dpi);
    EXPECT_EQ(DeviceUtils::GetDeviceType(), r.expected) << r.why;
}

// The rows expect a tablet when the diagonal is above 6.5 inches and the long side over the short
// side is below 1.6, both strictly. For 2048 x 1536 at 264 dpi the diagonal is 2560 pixels, about
// 9.7 inches, with an aspect of 1.33. For 1170 x 1560 it is 1950 pixels, and 1950 / 300 is exactly
// 6.5, so a phone. With density 0 the size test passes on infinity: 1200 x 1000 has aspect 1.2, a
// tablet, and 1800 x 1000 has 1.8, a phone.
INSTANTIATE_TEST_SUITE_P(
    Screens, DeviceUtilsTest,
    ::testing::Values(DeviceRow{2048, 1536, 264, DeviceType::Tablet, "a 9.7 inch 4:3 tablet"},
                      DeviceRow{1536, 2048, 264, DeviceType::Tablet, "the same tablet in portrait"},
                      DeviceRow{1920, 1080, 100, DeviceType::Phone, "16:9 is a phone at any density"},
                      DeviceRow{1080, 1920, 420, DeviceType::Phone, "the headless default phone"},
                      // 3:4 with a diagonal of exactly 6.5 inches (1560 x 1170 pixels at 300 dpi).
                      DeviceRow{1170, 1560, 300, DeviceType::Phone, "a diagonal of exactly 6.5 is a phone"},
                      // Aspect exactly 1.6 on a big screen.
                      DeviceRow{1600, 1000, 100, DeviceType::Phone, "an aspect of exactly 1.6 is a phone"},
                      DeviceRow{1200, 1000, 0, DeviceType::Tablet,
                                "density 0: infinite diagonal, aspect decides"},
                      DeviceRow{1800, 1000, 0, DeviceType::Phone, "density 0 with a phone aspect"}));

TEST(WaitUtilsTest, HoldsTheExactTableOfWaits) {
    struct Row {
        // A reference, so the checks read the shared object itself and not a copy.
        const engine::Wait& wait;
        float seconds;
    };
    // Some names do not spell out their value: Wait0p66Sec lasts 0.667 s, Wait1p3Sec 1.333 s and
    // Text 0.08 s. Take a duration from this table, not from the name.
    const Row rows[] = {
        {WaitUtils::Wait0Sec, 0.0f},       {WaitUtils::Wait0p001Sec, 0.001f},
        {WaitUtils::Wait0p005Sec, 0.005f}, {WaitUtils::Wait0p01Sec, 0.01f},
        {WaitUtils::Wait0p02Sec, 0.02f},   {WaitUtils::Wait0p015Sec, 0.015f},
        {WaitUtils::Wait0p03Sec, 0.03f},   {WaitUtils::Wait0p05Sec, 0.05f},
        {WaitUtils::Wait0p1Sec, 0.1f},     {WaitUtils::Wait0p12Sec, 0.12f},
        {WaitUtils::Wait0p15Sec, 0.15f},   {WaitUtils::Wait0p2Sec, 0.2f},
        {WaitUtils::Wait0p25Secs, 0.25f},  {WaitUtils::Wait0p3Sec, 0.3f},
        {WaitUtils::Wait0p35Sec, 0.35f},   {WaitUtils::Wait0p4Sec, 0.4f},
        {WaitUtils::Wait0p5Sec, 0.5f},     {WaitUtils::Wait0p55Sec, 0.55f},
        {WaitUtils::Wait0p6Sec, 0.6f},     {WaitUtils::Wait0p66Sec, 0.667f},
        {WaitUtils::Wait0p7Sec, 0.7f},     {WaitUtils::Wait0p8Sec, 0.8f},
        {WaitUtils::Wait0p9Sec, 0.9f},     {WaitUtils::Wait1Sec, 1.0f},
        {WaitUtils::Wait1p1Sec, 1.1f},     {WaitUtils::Wait1p2Sec, 1.2f},
        {WaitUtils::Wait1p3Sec, 1.333f},   {WaitUtils::Wait1p4Sec, 1.4f},
        {WaitUtils::Wait1p5Sec, 1.5f},     {WaitUtils::Wait1p533Sec, 1.533f},
        {WaitUtils::Wait1p6Sec, 1.6f},     {WaitUtils::Wait1p7Sec, 1.7f},
        {WaitUtils::Wait1p8Sec, 1.8f},     {WaitUtils::Wait1p9Sec, 1.9f},
        {WaitUtils::Wait2Secs, 2.0f},      {WaitUtils::Wait3Secs, 3.0f},
        {WaitUtils::Wait3p5Secs, 3.5f},    {WaitUtils::Wait4Secs, 4.0f},
        {WaitUtils::Wait4p1Sec, 4.1f},     {WaitUtils::Wait4p65Secs, 4.65f},
        {WaitUtils::Wait5Secs, 5.0f},      {WaitUtils::Wait8Secs, 8.0f},
        {WaitUtils::Text, 0.08f},
    };
    // Counts the rows listed here, so a dropped row fails. A wait added to WaitUtils needs its row
    // and this number updated by hand.
    EXPECT_EQ(std::size(rows), 43u) << "43 seconds waits and one end-of-frame wait";
    for (const Row& r : rows) {
        EXPECT_EQ(r.wait.GetKind(), engine::Wait::Kind::Seconds);
        // No tolerance: the constant must be the same float as the literal in the row.
        EXPECT_EQ(r.wait.Seconds(), r.seconds);
    }
    // Kept out of the table because it is of another kind and has no length in seconds to compare.
    EXPECT_EQ(WaitUtils::WaitForFrame.GetKind(), engine::Wait::Kind::EndOfFrame);
}

TEST(Vector3UtilsTest, HoldsTheExactTableOfVectors) {
    struct Row {
        const glm::vec3& v;
        glm::vec3 expected;
    };
    using V = Vector3Utils;
    // The names need care. The P forms such as OneP2 scale x and y and leave z at 1, while Two and
    // Three scale z as well. A Y in the name changes y alone: OneYP8 is (1, 1.8, 1). ZeroP3 is
    // (0.3, 0.3, 1), but ZeroP30 is (0, 0, 30).
    const Row rows[] = {
        {V::Zero, {0, 0, 0}},           {V::One, {1, 1, 1}},          {V::One1, {-1, 1, 1}},
        {V::OneP1, {1.1f, 1.1f, 1}},    {V::One2, {1, -1, 1}},        {V::One3, {-1, -1, 1}},
        {V::OneX, {1, 0, 0}},           {V::OneY, {0, 1, 0}},         {V::OneP5Y, {0, 1.5f, 0}},
        {V::ZeroYP5, {0, 0.5f, 0}},     {V::OneYP8, {1, 1.8f, 1}},    {V::ZeroYP2, {0, 0.2f, 0}},
        {V::ZeroYP3, {0, 0.3f, 0}},     {V::ZeroYP4, {0, 0.4f, 0}},   {V::OneP2, {1.2f, 1.2f, 1}},
        {V::OneP25, {1.25f, 1.25f, 1}}, {V::OneP3, {1.3f, 1.3f, 1}},  {V::OneP5, {1.5f, 1.5f, 1}},
        {V::OneP6, {1.6f, 1.6f, 1}},    {V::OneP8, {1.8f, 1.8f, 1}},  {V::ZeroP1, {0.1f, 0.1f, 1}},
        {V::ZeroP2, {0.2f, 0.2f, 1}},   {V::ZeroP3, {0.3f, 0.3f, 1}}, {V::ZeroP35, {0.35f, 0.35f, 1}},
        {V::ZeroP4, {0.4f, 0.4f, 1}},   {V::ZeroP5, {0.5f, 0.5f, 1}}, {V::ZeroP6, {0.6f, 0.6f, 1}},
        {V::ZeroP7, {0.7f, 0.7f, 1}},   {V::ZeroP8, {0.8f, 0.8f, 1}}, {V::ZeroP9, {0.9f, 0.9f, 1}},
        {V::ZeroP30, {0, 0, 30}},       {V::P360, {0, 0, 360}},       {V::Two, {2, 2, 2}},
        {V::TwoP2, {2.2f, 2.2f, 1}},    {V::TwoP5, {2.5f, 2.5f, 1}},  {V::Three, {3, 3, 3}},
        {V::Other, {-0.15f, 0, 0}},     {V::Other2, {-0.25f, 0, 0}},
    };
    EXPECT_EQ(std::size(rows), 38u);
    for (const Row& r : rows) EXPECT_EQ(r.v, r.expected);
}

TEST(IListExtensionsTest, IsNullOrEmpty) {
    std::vector<int> empty, one{1};
    // A bare nullptr gives the compiler nothing to deduce the element type from, so it is spelled
    // out. A null list counts as empty.
    EXPECT_TRUE(IListExtensions::IsNullOrEmpty<int>(nullptr));
    EXPECT_TRUE(IListExtensions::IsNullOrEmpty(&empty));
    EXPECT_FALSE(IListExtensions::IsNullOrEmpty(&one));
}

// Routines that share one wait object each wait the full time, independently.
struct Waiter : engine::Component {
    SNAPFIT_OBJECT(Waiter)
public:
    // Frame counts at which the routine resumed; more than one entry would mean that it was woken
    // twice.
    std::vector<long long> resumedAt;
    engine::Routine Run() {
        co_yield WaitUtils::Wait0p25Secs;
        resumedAt.push_back(engine::Time::FrameCount());
    }
};

// Adds nothing to the headless fixture; it gives the test a suite name of its own.
class SharedWaits : public testkit::Headless {};

TEST_F(SharedWaits, OneWaitObjectPausesEachRoutineForItsFullTime) {
    auto* a = engine::GameObject::Create("a")->AddComponent<Waiter>();
    auto* b = engine::GameObject::Create("b")->AddComponent<Waiter>();
    Frames(1);
    a->StartCoroutine(a->Run()); // yields in frame 1
    Frames(5);
    b->StartCoroutine(b->Run()); // yields in frame 6
    // Long enough for both: a resumes at frame count 15 and b, started five frames later, at 20.
    // If the countdown lived in the shared wait object, the two could not both last 15 frames.
    Frames(30);
    // Asserted before indexing, so a routine that never resumed ends the test instead of reading
    // past an empty vector.
    ASSERT_EQ(a->resumedAt.size(), 1u);
    ASSERT_EQ(b->resumedAt.size(), 1u);
    // 0.25 s at 60 frames a second is 15 frames after the frame of the yield.
    EXPECT_EQ(a->resumedAt[0] - 0, 15);
    EXPECT_EQ(b->resumedAt[0] - 5, 15);
}

} // namespace
