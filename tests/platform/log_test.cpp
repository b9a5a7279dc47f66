/*
 * Checks how log lines are escaped and where they end up. The escaping rows call PrintableText
 * directly; the other tests send lines through the static Log calls and compare two outputs: the
 * file named to OpenFile and the fixture's `log`, which receives lines whether or not a file is
 * open. The open file is state shared by the whole process, so each test that opens one also
 * closes it.
 */
#include "platform/log/log.h"
#include "testkit/engine/headless.h"

#include <fstream>
#include <sstream>

using namespace engine;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Valid UTF-8 that is still a control or a line break to a terminal or a viewer.
TEST(PrintableTextRows, EscapesTheControlsThatAreValidUtf8) {
    const std::pair<std::string, std::string> rows[] = {
        {"next\xc2\x85line", "next\\u0085line"},              // NEL
        {"csi\xc2\x9b[2J", "csi\\u009b[2J"},                  // an 8-bit terminal escape
        {"a\xe2\x80\xa8 b\xe2\x80\xa9", "a\\u2028 b\\u2029"}, // line and paragraph separators
        {"\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},             // a no-break space and a sign: printable
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(PrintableText(in), out) << out;
}

class LogFile : public testkit::Headless {
protected:
    // Runs even when an ASSERT leaves the test early, so an open file can't collect the next
    // test's lines.
    ~LogFile() override { static_cast<void>(Log::CloseFile()); }
};

TEST_F(LogFile, GetsEveryLineAndAnotherFileTakesItsPlace) {
    const std::string first = TempDir() + "/first.log", second = TempDir() + "/second.log";
    std::string error;
    ASSERT_TRUE(Log::OpenFile(first, error)) << error;
    Log::Info("one");
    // No CloseFile comes first: opening the second file must itself detach the first.
    ASSERT_TRUE(Log::OpenFile(second, error)) << error;
    Log::Warning("two");
    EXPECT_TRUE(Log::CloseFile());
    Log::Error("three");
    EXPECT_EQ(ReadText(first), "info: one\n");
    EXPECT_EQ(ReadText(second), "warning: two\n");
    EXPECT_EQ(log.Count(LogLevel::Error, "three"), 1) << "the sink gets every line too";
}

TEST_F(LogFile, ThatCannotBeOpenedIsOneLineNamingIt) {
    std::string error;
    // The line break in the name must come out escaped, or the error would span two lines.
    EXPECT_FALSE(Log::OpenFile(TempDir() + "/no/such/folder/x\n.log", error));
    EXPECT_EQ(error, "cannot open the log file '" + TempDir() +
                         "/no/such/folder/x\\n.log': No such file or directory");
}

// A full disk: the first line that does not reach the file says so once, and the log goes on.
TEST_F(LogFile, ThatFillsUpSaysSoOnceAndTheLogGoesOn) {
    std::string error;
    ASSERT_TRUE(Log::OpenFile("/dev/full", error)) << error;
    for (int i = 0; i < 3; ++i) Log::Info("line " + std::to_string(i));
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "cannot write to the log file '/dev/full': No space left on device; "
                        "the log goes on without it"),
              1)
        << log.All();
    // Three info lines plus the one warning.
    EXPECT_EQ(log.Lines().size(), 4u) << "every line still reaches the log: " << log.All();
    EXPECT_FALSE(Log::CloseFile()) << "the lines lost are remembered";
    EXPECT_TRUE(Log::CloseFile()) << "and told once";
}

TEST_F(LogFile, ADashIsStandardOutput) {
    std::string error;
    ::testing::internal::CaptureStdout();
    // Opened after the capture starts, so the output goes to the captured stream.
    ASSERT_TRUE(Log::OpenFile("-", error)) << error;
    Log::Warning("to the output");
    EXPECT_TRUE(Log::CloseFile());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "warning: to the output\n");
    EXPECT_EQ(log.Count(LogLevel::Warning, "to the output"), 1);
}

} // namespace
