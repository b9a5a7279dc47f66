#include "platform/base/file_bytes.h"
#include "testkit/engine/headless.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

using namespace engine;

namespace {

class FileBytes : public testkit::Headless {};

// A file reads whole, bytes as they are (a zero byte and a file larger than one read
// included); a missing file and a folder fail with their reasons and leave the output alone.
TEST_F(FileBytes, ReadsAWholeFileOrFailsWithItsReason) {
    std::string bytes(40000, 'x');
    bytes[5] = '\0';
    bytes.back() = '\n';
    const std::string path = TempDir() + "/bytes.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
    std::string out = "old";
    ASSERT_TRUE(ReadFileBytes(path, out));
    EXPECT_EQ(out, bytes);

    const std::pair<std::string, int> failures[] = {{TempDir() + "/missing.bin", ENOENT},
                                                    {TempDir(), EISDIR}};
    for (const auto& [failing, reason] : failures) {
        out = "old";
        EXPECT_FALSE(ReadFileBytes(failing, out)) << failing;
        EXPECT_EQ(errno, reason) << failing;
        EXPECT_EQ(out, "old") << failing;
    }
}

TEST(ShortNumberRows, PrintsAsAStreamDoesByDefault) {
    const std::pair<double, const char*> rows[] = {
        {0, "0"},       {0.5, "0.5"},       {-2, "-2"},         {1.0 / 3, "0.333333"},
        {1e6, "1e+06"}, {123456, "123456"}, {0.0001, "0.0001"},
    };
    for (const auto& [value, text] : rows) EXPECT_EQ(ShortNumber(value), text) << text;
}

} // namespace
