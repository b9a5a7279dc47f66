// The strict test fixture: what a test leaves behind fails it at teardown.
#include "testkit/engine/headless.h"

#include <functional>
#include <gtest/gtest-spi.h>
#include <string>
#include <vector>

using engine::Log;
using engine::LogLevel;

namespace {

/// A Headless test run in place, inside a plain test (so no other world is alive).
struct Probe : testkit::Headless {
    // The body runs during construction, once the Headless base is built, since no test runner
    // calls TestBody on a probe.
    explicit Probe(const std::function<void(Probe&)>& body) { body(*this); }
    void TestBody() override {}
    testkit::LogCapture& Log() { return log; }
};

/// The failures a Probe's body and teardown report.
std::vector<std::string> FailuresOf(const std::function<void(Probe&)>& body) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Destroyed at the end of this block, before the reporter, so failures raised by its
        // destruction still land in the results. No SetUp or TearDown is called on it.
        Probe probe(body);
    }
    std::vector<std::string> out;
    for (int i = 0; i < results.size(); ++i) out.push_back(results.GetTestPartResult(i).message());
    return out;
}

// Serves only as an address to compare. It throws because a [[noreturn]] function must not return.
[[noreturn]] void OtherHandler(const char*, const char*, int, const char*) { throw 0; }

TEST(HeadlessFixture, AnErrorFailsTheTestUnlessTheTestAccountsForIt) {
    struct Row {
        const char* what;
        std::function<void(Probe&)> body;
        const char* failure; // a text the one failure holds, or null for none
    };
    const Row rows[] = {
        {"unexpected", [](Probe&) { Log::Error("the disk is on fire"); },
         "an error the test did not expect: the disk is on fire"},
        {"expected", [](Probe& p) { p.Log().ExpectError("on fire"), Log::Error("the disk is on fire"); },
         nullptr},
        {"counted",
         [](Probe& p) {
             // Reading the error after it was logged accounts for it, just as ExpectError does
             // beforehand.
             Log::Error("the disk is on fire");
             EXPECT_EQ(p.Log().Count(LogLevel::Error, "on fire"), 1);
         },
         nullptr},
        {"read with Has",
         [](Probe& p) {
             Log::Error("the disk is on fire");
             EXPECT_TRUE(p.Log().Has("disk"));
         },
         nullptr},
        {"another error read",
         [](Probe& p) {
             // Only the fan error is read, so the disk error stays unaccounted for and is the one
             // failure.
             Log::Error("the disk is on fire");
             Log::Error("the fan stopped");
             EXPECT_TRUE(p.Log().Has("fan"));
         },
         "an error the test did not expect: the disk is on fire"},
        {"cleared unread",
         [](Probe& p) {
             // Clearing the log does not account for an error nobody read.
             Log::Error("the disk is on fire");
             p.Log().Clear();
         },
         "an error the test did not expect: the disk is on fire"},
        {"expected, cleared",
         [](Probe& p) { p.Log().ExpectError("fire"), Log::Error("fire"), p.Log().Clear(); }, nullptr},
        {"expected, never logged", [](Probe& p) { p.Log().ExpectError("the disk is on fire"); },
         "an expected error was never logged: the disk is on fire"},
        {"only warnings", [](Probe&) { Log::Warning("the disk is warm"), Log::Info("all well"); }, nullptr},
        {"handler left replaced", [](Probe&) { engine::SetAssertHandler(&OtherHandler); },
         "replaced the assert handler"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto failures = FailuresOf(row.body);
        if (!row.failure) {
            // The message is evaluated only when the check fails, so front() is never called on an
            // empty list.
            EXPECT_TRUE(failures.empty()) << failures.front();
            continue;
        }
        // Guards the index below, and makes a second, unplanned failure fail the row too.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(row.failure), std::string::npos) << failures[0];
    }
}

TEST(HeadlessFixture, TheAssertHandlerBeforeTheTestIsBackAfterIt) {
    const engine::AssertHandler before = engine::SetAssertHandler(&OtherHandler);
    // The probe starts with OtherHandler in force and must put that one back, not a default. The
    // failure it reports for the replacement is ignored here.
    FailuresOf([](Probe&) { engine::SetAssertHandler(nullptr); });
    // Setting a handler returns the one in force, so this call both checks it and restores the
    // first.
    EXPECT_EQ(engine::SetAssertHandler(before), &OtherHandler);
}

} // namespace
