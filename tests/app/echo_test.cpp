// Every message that echoes input (an option, a path, a file's key or value, a recording's
// version) stays one line of valid UTF-8 with no control character in it, whatever the input
// holds: a newline that would fake a second message, a terminal's escape, bytes that are not
// UTF-8.
#include "app/movie.h"
#include "app/options.h"
#include "app/run.h"
#include "app/touch_feed.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/png.h"
#include "testkit/engine/headless.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Valid UTF-8 that a terminal or a viewer would act on: a newline, an escape sequence, a bell,
/// the 8-bit escape (U+009B) and the line separator (U+2028).
const std::string CONTROLS = "a\nb\x1b[2J\x07-c\xc2\x9b-d\xe2\x80\xa8-e";
/// And a byte that is no UTF-8 at all: a path or an option can hold it, a JSON text cannot.
const std::string NASTY = CONTROLS + "\xff";

/// What keeps `text` from being one clean line, or empty: a byte that is not UTF-8, or a
/// control character (C0, DEL, C1, the line and paragraph separators).
std::string Fault(const std::string& text) {
    // Walks one encoded character at a time and returns the first fault found. `i` always sits on
    // a lead byte, since it moves by the whole length just checked.
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length: 110 (6) means two bytes, 1110 (14)
        // three, 11110 (30) four. Anything else gets 0, which covers a stray continuation byte and
        // the 0xff that ends NASTY, whose shifts give 7, 15 and 31.
        const size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // This must come before the continuation bytes are read: a sequence cut off by the end of
        // the text is reported here, so `text[i + k]` below stays in range.
        if (length == 0 || i + length > text.size())
            return "a byte that is not UTF-8 at " + std::to_string(i);
        // The mask drops the length bits of the lead byte: 0x1f for two bytes, 0x0f for three,
        // 0x07 for four. For c2 9b, 0xc2 & 0x1f is 2, and adding the next byte's six bits gives (2
        // << 6) | 0x1b = 0x9b, a C1 control.
        unsigned code = length == 1 ? b : b & (0x7f >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xc0) != 0x80) return "a broken UTF-8 sequence at " + std::to_string(i);
            code = (code << 6) | (c & 0x3f);
        }
        // Tested on the decoded number, not on bytes, because 0x80 to 0x9f are ordinary
        // continuation bytes inside longer characters. The bytes e2 80 a8 decode to 0x2028 and are
        // caught here.
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029)
            return "control character U+" + std::to_string(code) + " at " + std::to_string(i);
        i += length;
    }
    return "";
}

class Echo : public ::testing::Test {
protected:
    Echo() {
        // The process id and the test's name keep test programs running at the same time out of
        // each other's folder.
        dir = fs::temp_directory_path() / ("snapfit-echo-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Echo() override {
        // The preferences are reached through static calls and so outlast the fixture; they are
        // closed before the folder they may point into is removed.
        engine::PlayerPrefs::Close();
        fs::remove_all(dir);
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    /// A link named `name` to a device that takes nothing: every write to it fails.
    std::string Full(const std::string& name) const {
        // Opening the device works and writing to it fails for lack of space, which is the failure
        // these rows want. The link throws if the name is already taken, so it relies on the
        // folder being emptied between rows.
        fs::create_symlink("/dev/full", dir / name);
        return Path(name);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any caller reads it.
        std::ofstream(dir / name, std::ios::binary) << text;
        return Path(name);
    }

    /// A headless run of one frame with these options changed; its standard error's lines and
    /// its log's.
    std::vector<std::string> RunOnce(const std::function<void(snapfit::Options&)>& change) {
        snapfit::Options o;
        o.headless = true;
        o.frames = 1;
        o.assetsDir = testkit::SourceDir() + "/assets";
        o.prefsPath = Path("run-prefs.json");
        // Applied after the defaults, so a row can replace any of them, as the one that points
        // `prefsPath` at a folder does.
        change(o);
        ::testing::internal::CaptureStderr();
        snapfit::Run run(o);
        // A run that does not start is a valid case here: the messages are what is tested, so the
        // results of Start and Finish are not checked.
        if (run.Start())
            while (run.Step()) {}
        // Finish comes before the capture is read, so anything it prints is among the lines
        // checked.
        static_cast<void>(run.Finish());
        std::vector<std::string> out = Lines(::testing::internal::GetCapturedStderr());
        // Log entries are added whole, not split, so a raw newline inside one reaches Fault.
        // Standard error is split at newlines, so there a raw newline breaks the echoed text apart
        // and the search for its escaped form fails.
        for (const auto& line : log.Lines()) out.push_back(line.text);
        return out;
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            // On a last line with no newline `end` is npos, and substr cuts the huge count down to
            // what is left. "a\nb\n" gives "a" and "b", with no empty line after them.
            out.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }

    fs::path dir;
    testkit::LogCapture log;
};

TEST_F(Echo, EveryMessageThatEchoesInputIsOneCleanLine) {
    using snapfit::ReadTouchFile;
    // The dumped text carries its own quotes, so the rows can splice it in as a value or as a key.
    // NASTY could not be used: dump throws on bytes that are not UTF-8.
    const std::string json = nlohmann::json(CONTROLS).dump(); // CONTROLS as a JSON string
    // This and `header` leave out the closing brace, so a row can add one more key and then close
    // the object.
    const std::string touch = R"({"frame":1,"finger":0,"phase":"down","x":1,"y":2)";
    const std::string header = R"({"snapfit":"0.1.0","screen":[1080,1920],"dpi":420,"level":0,"seed":1)";
    struct Row {
        const char* site;
        std::function<std::vector<std::string>()> messages;
        /// What the messages must show escaped: NASTY, or CONTROLS where it came through JSON.
        const std::string& echoed;
    };
    // The lambdas run only in the loop below, one row at a time, so the files each one makes land
    // in a folder emptied for it.
    const std::vector<Row> rows = {
        {"an unknown option", [] { return std::vector{snapfit::ParseOptions({"--" + NASTY}).error}; }, NASTY},
        {"an option's bad value",
         [] {
             return std::vector{snapfit::ParseOptions({"--frames", NASTY}).error};
         },
         NASTY},
        {"a browser query's bad key",
         [] { return std::vector{snapfit::ParseQuery("?a%0Ab%1B%5B2J%07-c%C2%9B-d%E2%80%A8-e%FF=1").error}; },
         NASTY},
        {"a replay file that is missing", [&] { return std::vector{ReadTouchFile(Path(NASTY)).error}; },
         NASTY},
        {"a replay file's bad line, by its name",
         [&] { return std::vector{ReadTouchFile(Write(NASTY, touch + R"(,"z":1})")).error}; }, NASTY},
        {"a replay line's bad value",
         [&] {
             return std::vector{ReadTouchFile(Write("v.jsonl", R"({"frame":1,"finger":0,"phase":)" + json +
                                                                   R"(,"x":1,"y":2})"))
                                    .error};
         },
         CONTROLS},
        {"a replay line's unknown key",
         [&] { return std::vector{ReadTouchFile(Write("k.jsonl", touch + "," + json + ":1}")).error}; },
         CONTROLS},
        {"a recording header's unknown key",
         [&] { return std::vector{ReadTouchFile(Write("h.jsonl", header + "," + json + ":1}")).error}; },
         CONTROLS},
        {"a recording header's bad value",
         [&] {
             return std::vector{ReadTouchFile(Write("d.jsonl", R"({"snapfit":"1","screen":)" + json +
                                                                   R"(,"dpi":1,"level":0,"seed":0})"))
                                    .error};
         },
         CONTROLS},
        {"a recording made by another version",
         [&] {
             const std::string replay =
                 Write(NASTY, R"({"snapfit":)" + json +
                                  R"(,"screen":[1080,1920],"dpi":420,"level":0,"seed":1})"
                                  "\n");
             return RunOnce([&](snapfit::Options& o) { o.replayPath = replay; });
         },
         CONTROLS},
        {"a trace file that cannot be made",
         [&] { return RunOnce([&](snapfit::Options& o) { o.tracePath = Path("none/" + NASTY); }); }, NASTY},
        {"a trace file that fills up",
         [&] { return RunOnce([&](snapfit::Options& o) { o.tracePath = Full(NASTY); }); }, NASTY},
        {"a record file that fills up",
         [&] { return RunOnce([&](snapfit::Options& o) { o.recordPath = Full(NASTY); }); }, NASTY},
        {"a WAV file that fills up",
         [&] { return RunOnce([&](snapfit::Options& o) { o.wavPath = Full(NASTY); }); }, NASTY},
        {"a log file that cannot be opened",
         [&] { return RunOnce([&](snapfit::Options& o) { o.logFile = Path("none/" + NASTY); }); }, NASTY},
        {"a log file that fills up",
         [&] { return RunOnce([&](snapfit::Options& o) { o.logFile = Full(NASTY); }); }, NASTY},
        {"a preference path that is a folder",
         [&] {
             fs::create_directory(dir / NASTY);
             return RunOnce([&](snapfit::Options& o) { o.prefsPath = Path(NASTY); });
         },
         NASTY},
        {"a read-only preference file",
         [&] {
             const std::string path = Write(NASTY, R"({"g_l": 1})");
             // This replaces the whole mode, leaving just the owner's read bit. Open has to fail,
             // and its message comes back through `error` rather than the log.
             fs::permissions(path, fs::perms::owner_read);
             std::string error;
             EXPECT_FALSE(engine::PlayerPrefs::Open(path, error));
             return std::vector{error};
         },
         NASTY},
        {"a corrupt preference file",
         [&] {
             engine::PlayerPrefs::Open(Write(NASTY, "not JSON"));
             // `at` throws when nothing was logged, which fails the test instead of reading past
             // the end.
             return std::vector{log.Lines().at(0).text};
         },
         NASTY},
        {"a preference file cut short in a save",
         [&] {
             // Only the temporary file exists; the preference file itself was never made.
             Write(NASTY + ".tmp", "{");
             engine::PlayerPrefs::Open(Path(NASTY));
             return std::vector{log.Lines().at(0).text};
         },
         NASTY},
        {"a preference that is not a whole number",
         [&] {
             engine::PlayerPrefs::Open(Write("p.json", R"({"g_l": )" + json + "}"));
             static_cast<void>(engine::PlayerPrefs::GetInt("g_l"));
             return std::vector{log.Lines().at(0).text};
         },
         CONTROLS},
        {"a preference file that cannot be locked or written",
         [&] {
             // A plain file stands where the parent folder should be, so nothing can be created
             // under it. SetInt then gives the store a change to write, and every logged line is
             // checked.
             Write(NASTY, "a file where a folder should be");
             engine::PlayerPrefs::Open(Path(NASTY + "/prefs.json"));
             engine::PlayerPrefs::SetInt("g_l", 1);
             std::vector<std::string> out;
             for (const auto& line : log.Lines()) out.push_back(line.text);
             return out;
         },
         NASTY},
        {"a movie of a kind not made",
         [&] {
             snapfit::MovieWriter movie;
             std::string error;
             EXPECT_FALSE(movie.Open(Path(NASTY + ".avi"), error));
             return std::vector{error};
         },
         NASTY},
        {"a movie folder holding frames",
         [&] {
             fs::create_directory(dir / NASTY);
             // One frame already in the folder is enough for Open to refuse it.
             Write(NASTY + "/frame_000000.png", "earlier");
             snapfit::MovieWriter movie;
             std::string error;
             EXPECT_FALSE(movie.Open(Path(NASTY), error));
             return std::vector{error};
         },
         NASTY},
        {"a picture that cannot be written",
         [&] {
             std::string error;
             // The one pixel has its four bytes, and the write fails because the folder `none`
             // does not exist.
             EXPECT_FALSE(engine::WritePng(Path("none/" + NASTY), 1, 1, {0, 0, 0, 255}, error));
             return std::vector{error};
         },
         NASTY},
    };
    // The expected form comes from PrintableText, but Fault judges the messages without it, so a
    // control character that PrintableText let through would still be caught.
    const std::string escaped = engine::PrintableText(NASTY);
    const std::string escapedControls = engine::PrintableText(CONTROLS);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.site);
        // Needed before each row, since some rows take the first log line as their message.
        log.Clear();
        const std::vector<std::string> messages = row.messages();
        ASSERT_FALSE(messages.empty());
        bool shown = false;
        for (const std::string& m : messages) {
            // Every message must be clean, but only one of them has to show the input.
            EXPECT_EQ(Fault(m), "") << m;
            // Compares addresses, not contents: `echoed` is a reference bound to one of the two
            // globals. If Row held a copy, this would pick the CONTROLS form for every row.
            shown = shown || m.find(&row.echoed == &NASTY ? escaped : escapedControls) != std::string::npos;
        }
        EXPECT_TRUE(shown) << "the input is echoed, escaped: " << ::testing::PrintToString(messages);
        // Close first, then empty the folder: the next row reuses the name NASTY, perhaps as a
        // folder or a link where this one made a file.
        engine::PlayerPrefs::Close();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}

} // namespace
