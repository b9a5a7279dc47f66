/*
 * Steps frames of known length to check the game clock, and draws from the random generator to
 * check that it repeats and keeps its bounds. The generator's state is global, so each random test
 * seeds it first.
 */
#include "platform/time/random.h"
#include "platform/time/time.h"
#include "testkit/engine/headless.h"

#include <climits>
#include <glm/geometric.hpp>
#include <vector>

using namespace engine;

namespace {

using TimeTest = testkit::Headless;

TEST_F(TimeTest, FramesCountFromZeroAndGameTimeIsScaled) {
    EXPECT_EQ(Time::FrameCount(), -1) << "no frame yet";
    Frames(1);
    EXPECT_EQ(Time::FrameCount(), 0);
    Time::SetTimeScale(0.5f);
    Frames(2, 0.1f);
    EXPECT_NEAR(Time::DeltaTime(), 0.05f, 1e-7f);
    // The first frame adds 1/60 s at full speed; the next two add 0.1 s each, halved to 0.1 s in
    // all. Unscaled time takes the full 0.2 s.
    EXPECT_NEAR(Time::Now(), 1.0 / 60 + 0.1, 1e-6);
    EXPECT_NEAR(Time::Unscaled(), 1.0 / 60 + 0.2, 1e-6);
    Time::SetTimeScale(-1);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
}

TEST(RandomTest, SameSeedSameSequence) {
    Random::Seed(42);
    std::vector<float> a;
    for (int i = 0; i < 5; ++i) a.push_back(Random::Value());
    Random::Seed(42);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::Value(), a[static_cast<size_t>(i)]);
}

TEST(RandomTest, RangesStayInsideTheirBounds) {
    Random::Seed(7);
    // Rows: a small range, one value, an empty range, the widest ranges an int allows.
    const std::pair<int, int> rows[] = {{-3, 4},      {5, 6},       {9, 9}, {INT_MIN, INT_MAX},
                                        {INT_MIN, 0}, {-1, INT_MAX}};
    for (auto [lo, hi] : rows)
        for (int i = 0; i < 1000; ++i) {
            const int v = Random::Range(lo, hi);
            // The upper bound is exclusive, so {5, 6} can give only 5. The empty range {9, 9}
            // gives its lower bound.
            if (hi > lo) {
                ASSERT_GE(v, lo) << lo << ".." << hi;
                ASSERT_LT(v, hi) << lo << ".." << hi;
            } else {
                ASSERT_EQ(v, lo);
            }
        }
    for (int i = 0; i < 1000; ++i) {
        const float f = Random::Value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        ASSERT_LE(glm::length(Random::InsideUnitSphere()), 1.0f);
    }
}

} // namespace
