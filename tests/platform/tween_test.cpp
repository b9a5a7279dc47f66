#include "platform/tween/tween.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

using namespace engine;

namespace {

using TweenTest = testkit::Headless;

// Far from the origin to near it: the float round trip through "from + (to - from)" drifts
// by many ulps here, so only an exact end value passes.
constexpr glm::vec3 FROM{1000.3f, -777.7f, 12345.6f};
constexpr glm::vec3 TO{0.1f, 0.3f, -0.7f};

struct EaseRow {
    Ease ease;
    const char* name;
};

class TweenEasing : public TweenTest, public ::testing::WithParamInterface<EaseRow> {};

TEST_P(TweenEasing, MoveReachesTheExactTargetAndCompletesOnce) {
    Transform* t = GameObject::Create("t")->GetTransform();
    t->SetPosition(FROM);
    int done = 0;
    TweenHandle tw = Tweens::Move(t, TO, 0.2f);
    tw->SetEase(GetParam().ease).OnComplete([&] { ++done; });
    Frames(11);
    EXPECT_EQ(done, 0);
    EXPECT_NE(t->Position(), TO);
    EXPECT_TRUE(tw->IsActive());
    Frames(1);
    EXPECT_EQ(done, 1) << "12 frames of 1/60 s make 0.2 s";
    EXPECT_EQ(t->Position(), TO);
    EXPECT_FALSE(tw->IsActive());
    Frames(5);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->Position(), TO) << "a finished tween lets go";
    EXPECT_EQ(world->GetTweens().Count(), 0u);
}

TEST_P(TweenEasing, MoveYChangesOnlyTheHeightAndEndsExactly) {
    Transform* t = GameObject::Create("t")->GetTransform();
    t->SetPosition(FROM);
    int done = 0;
    Tweens::MoveY(t, TO.y, 0.1f)->SetEase(GetParam().ease).OnComplete([&] { ++done; });
    Frames(3);
    // Something else moves the object sideways meanwhile: the tween keeps x and z as they are.
    t->SetPosition({5, t->Position().y, 6});
    Frames(3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->Position(), glm::vec3(5, TO.y, 6));
}

INSTANTIATE_TEST_SUITE_P(Eases, TweenEasing,
                         ::testing::Values(EaseRow{Ease::Linear, "Linear"}, EaseRow{Ease::OutQuad, "OutQuad"},
                                           EaseRow{Ease::OutBack, "OutBack"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TweenEase, CurvesStartAtZeroEndAtOneAndOutBackOvershoots) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic, Ease::InBack,
                   Ease::OutBack}) {
        EXPECT_NEAR(Evaluate(e, 0), 0.0f, 1e-6f);
        EXPECT_NEAR(Evaluate(e, 1), 1.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f) << "out-back passes the target before settling";
}

TEST_F(TweenTest, HalfwayIsEasedProgressFromWhereTheTweenStarted) {
    Transform* t = GameObject::Create("t")->GetTransform();
    t->SetPosition({0, 0, 0});
    Tweens::Move(t, {4, 0, 0}, 0.2f)->SetEase(Ease::Linear);
    Frames(6);
    EXPECT_NEAR(t->Position().x, 2.0f, 1e-4f);
}

TEST_F(TweenTest, DurationsCountInWholeFramesLikeWaits) {
    // Frame times summed in floats fall a hair short of round durations; a tween of a second
    // at 60 frames a second must still end on frame 60, as a one-second wait does.
    const std::pair<float, int> rows[] = {{0.1f, 6}, {0.3f, 18}, {0.5f, 30}, {1.0f, 60}};
    for (auto [duration, frames] : rows) {
        Transform* t = GameObject::Create("t")->GetTransform();
        int doneAt = 0;
        int frame = 0;
        Tweens::Move(t, {1, 0, 0}, duration)->OnComplete([&] { doneAt = frame; });
        while (doneAt == 0 && frame < 100) {
            ++frame;
            Frames(1);
        }
        EXPECT_EQ(doneAt, frames) << duration << " s";
    }
}

TEST_F(TweenTest, KillStopsWhereItStandsWithoutTheCallback) {
    Transform* t = GameObject::Create("t")->GetTransform();
    int done = 0;
    TweenHandle tw = Tweens::Move(t, {10, 0, 0}, 0.5f);
    tw->OnComplete([&] { ++done; });
    Frames(3);
    const glm::vec3 at = t->Position();
    tw->Kill();
    Frames(60);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(t->Position(), at);
    EXPECT_EQ(world->GetTweens().Count(), 0u);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedEndsQuietly) {
    GameObject* go = GameObject::Create("t");
    int done = 0;
    TweenHandle tw = Tweens::Move(go->GetTransform(), {10, 0, 0}, 0.1f);
    tw->OnComplete([&] { ++done; });
    Frames(2);
    world->DestroyImmediate(go);
    Frames(10);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(tw->IsActive());
    EXPECT_EQ(world->GetTweens().Count(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(TweenTest, CallbacksMayStartKillOrQuitSafely) {
    Transform* t = GameObject::Create("t")->GetTransform();
    int second = 0;
    TweenHandle doomed = Tweens::Move(t, {0, 0, 9}, 1.0f);
    // The first tween's end starts a second one and kills a third.
    Tweens::Move(t, {1, 0, 0}, 0.0f)->OnComplete([&] {
        doomed->Kill();
        Tweens::Move(t, {2, 0, 0}, 0.05f)->OnComplete([&] { ++second; });
    });
    Frames(1);
    EXPECT_EQ(t->Position(), glm::vec3(1, 0, 0)) << "the new tween waits for the next frame";
    Frames(3);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(t->Position(), glm::vec3(2, 0, 0));

    // A callback that ends the run clears the tween list under the runner's walk.
    Tweens::Move(t, {3, 0, 0}, 0.0f)->OnComplete([&] { world->Quit(); });
    Tweens::Move(t, {4, 0, 0}, 1.0f);
    Frames(2);
    EXPECT_EQ(world->GetTweens().Count(), 0u);
}

} // namespace
