// The document model keeps a file's form: edits change only the value they name, laid out as
// its neighbours are, and every failure leaves the text as it was with one line.

#include "platform/assets/asset_store.h"
#include "platform/assets/json_document.h"
#include "platform/base/atomic_write.h"
#include "testkit/engine/headless.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine;

namespace {

// A template as the level files hold them: one object a line, everything else on its line.
const std::string COMPACT = R"({ "objects": [
    {"id": "root", "name": "Piece", "position": [0, 1.2, 0.0], "components": [{"type": "Sensor", "raycastLength": 4, "hitMask": [6]}]},
    {"id": "probe", "parent": "root", "name": "Pro\u0062e"} ] }
)";

// A data asset as `snapfit_assets new` and the JSON library write them: one member a line.
const std::string EXPANDED = R"({
  "type": "GameData",
  "levelDatas": [
    {
      "asset": "levels/a.json"
    }
  ],
  "empty": []
}
)";

enum class Op { Set, Insert, Remove };

struct EditRow {
    const char* what;
    const std::string* text;
    Op op;
    const char* pointer;
    const char* value; ///< JSON text (not for Remove)
    std::string expected;
};

/// `text` with the first `from` replaced by `to`: the rows say what changes, not the whole file.
std::string With(const std::string& text, const std::string& from, const std::string& to) {
    std::string out = text;
    const size_t at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

/// Equal values, numbers compared as the floats they read as (what a float field holds).
bool SameFloats(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number())
        return static_cast<float>(a.get<double>()) == static_cast<float>(b.get<double>());
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt)
            if (it.key() != jt.key() || !SameFloats(it.value(), jt.value())) return false;
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameFloats(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

class DocumentEdit : public ::testing::TestWithParam<EditRow> {};

TEST_P(DocumentEdit, ChangesOnlyTheValueItNames) {
    const EditRow& row = GetParam();
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Parse(*row.text, "t.json", error)) << error;
    ASSERT_EQ(doc.Text(), *row.text) << "read without an edit, it writes the same bytes";
    bool ok = false;
    switch (row.op) {
    case Op::Set:
        ok = doc.Set(row.pointer, Json::parse(row.value), error);
        break;
    case Op::Insert:
        ok = doc.Insert(row.pointer, Json::parse(row.value), error);
        break;
    case Op::Remove:
        ok = doc.Remove(row.pointer, error);
        break;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(doc.Text(), row.expected);
    // What the text says is what the edit made of the value.
    Json expected = Json::parse(*row.text);
    const Json::json_pointer at(row.pointer);
    Json& parent = expected.at(at.parent_pointer());
    if (row.op == Op::Set) {
        expected[at] = Json::parse(row.value);
    } else if (parent.is_object()) {
        if (row.op == Op::Remove)
            parent.erase(at.back());
        else
            parent[at.back()] = Json::parse(row.value);
    } else {
        const size_t index = at.back() == "-" ? parent.size() : std::stoul(at.back());
        if (row.op == Op::Remove)
            parent.erase(index);
        else
            parent.insert(parent.begin() + static_cast<std::ptrdiff_t>(index), Json::parse(row.value));
    }
    EXPECT_TRUE(SameFloats(doc.Value(), expected)) << doc.Value().dump() << "\n" << expected.dump();
    JsonDocument again;
    ASSERT_TRUE(again.Parse(doc.Text(), "t.json", error)) << error;
}

const std::string COMPACT_ROOT_LINE =
    R"(    {"id": "root", "name": "Piece", "position": [0, 1.2, 0.0], "components": [{"type": "Sensor", "raycastLength": 4, "hitMask": [6]}]},
)";

INSTANTIATE_TEST_SUITE_P(
    Rows, DocumentEdit,
    ::testing::Values(
        // A number takes the place of a number.
        EditRow{"number", &COMPACT, Op::Set, "/objects/0/components/0/raycastLength", "4.5",
                With(COMPACT, "\"raycastLength\": 4,", "\"raycastLength\": 4.5,")},
        // A float field's value is written in the fewest digits that read back as that float.
        EditRow{"float", &COMPACT, Op::Set, "/objects/0/components/0/raycastLength", "0.30000001192092896",
                With(COMPACT, "\"raycastLength\": 4,", "\"raycastLength\": 0.3,")},
        // Only the coordinate that moved: 0.0 keeps its spelling.
        EditRow{"vector", &COMPACT, Op::Set, "/objects/0/position", "[0, 1.5, 0]",
                With(COMPACT, "[0, 1.2, 0.0]", "[0, 1.5, 0.0]")},
        // A string decoding alike keeps its escapes; another one is written plainly.
        EditRow{"same string", &COMPACT, Op::Set, "/objects/1/name", "\"Probe\"", COMPACT},
        EditRow{"string", &COMPACT, Op::Set, "/objects/1/name", "\"Probe \\\"2\\\"\"",
                With(COMPACT, R"("Pro\u0062e")", R"("Probe \"2\"")")},
        // A new nested object goes at the end of its object, on one line as its neighbours.
        EditRow{"nested object", &COMPACT, Op::Set, "/objects/0/components/0/fields",
                R"({"type": "Insert2"})",
                With(COMPACT, "\"hitMask\": [6]}", "\"hitMask\": [6], \"fields\": {\"type\": \"Insert2\"}}")},
        // A whole component replaced: the key it lost goes, the new one comes last.
        EditRow{"object", &COMPACT, Op::Set, "/objects/0/components/0",
                R"({"type": "Sensor", "raycastLength": 4, "raycastThin": 0.3})",
                With(COMPACT, "\"hitMask\": [6]}", "\"raycastThin\": 0.3}")},
        // A new object entry between two: on a line of its own, at their indentation.
        EditRow{"array insert", &COMPACT, Op::Insert, "/objects/1", R"({"id": "look", "parent": "root"})",
                With(COMPACT, COMPACT_ROOT_LINE,
                     COMPACT_ROOT_LINE + "    {\"id\": \"look\", \"parent\": \"root\"},\n")},
        EditRow{"array append", &COMPACT, Op::Insert, "/objects/-", R"({"id": "end"})",
                With(COMPACT, "\"Pro\\u0062e\"} ] }", "\"Pro\\u0062e\"},\n    {\"id\": \"end\"} ] }")},
        // The last element goes and the closing brackets stay where they were.
        EditRow{"array remove last", &COMPACT, Op::Remove, "/objects/1", "",
                With(COMPACT,
                     "}]},\n    {\"id\": \"probe\", \"parent\": \"root\", \"name\": \"Pro\\u0062e\"} ] }",
                     "}]} ] }")},
        EditRow{"array remove first", &COMPACT, Op::Remove, "/objects/0", "",
                With(COMPACT, COMPACT_ROOT_LINE, "")},
        EditRow{"key insert", &COMPACT, Op::Set, "/objects/1/layer", "6",
                With(COMPACT, "\"Pro\\u0062e\"}", "\"Pro\\u0062e\", \"layer\": 6}")},
        EditRow{"key remove", &COMPACT, Op::Remove, "/objects/0/name", "",
                With(COMPACT, "\"name\": \"Piece\", ", "")},
        EditRow{"key remove last", &COMPACT, Op::Remove, "/objects/1/name", "",
                With(COMPACT, ", \"name\": \"Pro\\u0062e\"}", "}")},
        // In a file of one member a line, a new element is spread as the one beside it.
        EditRow{"expanded append", &EXPANDED, Op::Insert, "/levelDatas/-", R"({"asset": "levels/b.json"})",
                With(EXPANDED, "\"levels/a.json\"\n    }\n",
                     "\"levels/a.json\"\n    },\n    {\n      \"asset\": \"levels/b.json\"\n    }\n")},
        // An empty array takes the layout its sibling of the same shape has.
        EditRow{"expanded into empty", &EXPANDED, Op::Insert, "/empty/0", R"({"asset": "c"})",
                With(EXPANDED, "\"empty\": []", "\"empty\": [\n    {\n      \"asset\": \"c\"\n    }\n  ]")},
        // Numbers stay on one line, in a file that spreads everything else.
        EditRow{"expanded vector", &EXPANDED, Op::Set, "/offset", "[0, 0.5, -2]",
                With(EXPANDED, "\"empty\": []\n}", "\"empty\": [],\n  \"offset\": [0, 0.5, -2]\n}")},
        EditRow{"expanded remove only", &EXPANDED, Op::Remove, "/levelDatas/0", "",
                With(EXPANDED, "[\n    {\n      \"asset\": \"levels/a.json\"\n    }\n  ]", "[]")}),
    [](const ::testing::TestParamInfo<EditRow>& row) {
        std::string name = row.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(DocumentText, ReadAndWrittenWithoutAnEditIsTheSameBytes) {
    const char* texts[] = {
        "{\"a\":1,\"b\":[1,2,3]}",                            // no space at all, no final newline
        "\xEF\xBB\xBF{ \"a\" : 1 }\n",                        // a byte order mark, spaces round the colon
        "{\r\n\t\"a\": [ ],\r\n\t\"b\": { }\r\n}\r\n",        // CRLF, tabs, empty containers with space
        "[1E+2, -0.0, 1.50, 0.1e-3, 12345678901234567890]",   // spellings a writer would not choose
        "\"caf\\u00e9 \\ud83d\\ude00 \xF0\x9F\x98\x80 \\/\"", // escapes and raw UTF-8
        "  null  ",
    };
    for (const char* text : texts) {
        JsonDocument doc;
        std::string error;
        ASSERT_TRUE(doc.Parse(text, "t.json", error)) << error;
        EXPECT_EQ(doc.Text(), text);
        EXPECT_EQ(doc.Value(), Json::parse(text));
    }
}

TEST(DocumentText, NumbersAreWrittenInTheirShortestForm) {
    const std::pair<double, const char*> rows[] = {
        {0.5, "0.5"},
        {static_cast<double>(0.3f), "0.3"}, // a float field's value
        {0.3, "0.3"},
        {1.0 / 3, "0.3333333333333333"}, // a double keeps its digits
        {static_cast<double>(1.0f / 3), "0.33333334"},
        {5.0, "5"},
        {-0.0, "0"},
        {-12.25, "-12.25"},
        {static_cast<double>(1e-7f), "1e-07"},
        {static_cast<double>(123456.789f), "123456.79"},
    };
    for (const auto& [value, text] : rows) {
        EXPECT_EQ(JsonDocument::NumberText(value), text) << value;
        const double back = std::strtod(text, nullptr);
        EXPECT_EQ(static_cast<float>(back), static_cast<float>(value));
    }
}

struct BadEditRow {
    Op op;
    const char* pointer;
    const char* expected;
};

TEST(DocumentEditErrors, ABadPointerIsRefusedWithOneLineAndChangesNothing) {
    const BadEditRow rows[] = {
        {Op::Set, "objects", "t.json: at objects: a JSON pointer starts with \"/\""},
        {Op::Set, "/objects/9/name", "t.json: at /objects/9: no element 9 (the array holds 2)"},
        {Op::Set, "/objects/x", "t.json: at /objects/x: expected an array index, got \"x\""},
        {Op::Set, "/objects/01", "t.json: at /objects/01: expected an array index, got \"01\""},
        {Op::Set, "/objects/0/name/first", "t.json: at /objects/0/name: a string holds no \"first\""},
        {Op::Set, "/objects/-/name",
         "t.json: at /objects/-: \"-\" names the end of the array, where no element is yet"},
        {Op::Set, "/a~2", "t.json: at /a~2: \"~\" in a JSON pointer must be followed by 0 or 1"},
        {Op::Remove, "/nope", "t.json: at /nope: no key \"nope\""},
        {Op::Remove, "/objects/2", "t.json: at /objects/2: no element 2 (the array holds 2)"},
        {Op::Remove, "", "t.json: at /: the whole document cannot be removed"},
        {Op::Insert, "/objects/0/id",
         "t.json: at /objects/0/id: the key \"id\" is there already (Set replaces its value)"},
        {Op::Insert, "/objects/3", "t.json: at /objects/3: no element 3 (the array holds 2)"},
    };
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Parse(COMPACT, "t.json", error)) << error;
    for (const BadEditRow& row : rows) {
        SCOPED_TRACE(row.pointer);
        error.clear();
        bool ok = true;
        if (row.op == Op::Set)
            ok = doc.Set(row.pointer, 1, error);
        else if (row.op == Op::Insert)
            ok = doc.Insert(row.pointer, 1, error);
        else
            ok = doc.Remove(row.pointer, error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, row.expected);
        EXPECT_EQ(doc.Text(), COMPACT);
    }
    EXPECT_FALSE(doc.Set("/objects/0/position/1", std::nan(""), error));
    EXPECT_EQ(error, "t.json: at /objects/0/position/1: expected finite numbers, got null");
    EXPECT_EQ(doc.Text(), COMPACT);
    Json value;
    EXPECT_FALSE(doc.Get("/objects/0/scale", value, error));
    EXPECT_EQ(error, "t.json: at /objects/0/scale: no key \"scale\"");
}

TEST(DocumentParse, BadJsonGetsTheLoadersLine) {
    const char* texts[] = {
        "{\"a\": [1, 2}",
        "",
        "{\"a\": 1e999}",
        "[1] [2]",
    };
    for (const char* text : texts) {
        Json value;
        std::string loaderLine;
        ASSERT_FALSE(ParseJsonText(text, "t.json", value, loaderLine));
        JsonDocument doc;
        std::string error;
        EXPECT_FALSE(doc.Parse(text, "t.json", error));
        EXPECT_EQ(error, loaderLine);
    }
    JsonDocument doc;
    std::string error;
    EXPECT_FALSE(doc.Parse(R"({"objects": [{"id": "a", "name": "x", "id": "b"}]})", "t.json", error));
    EXPECT_EQ(error,
              "t.json: at /objects/0/id: the key \"id\" is given twice in one object (only one can be kept)");
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DocumentSave : public testkit::Headless {
protected:
    ~DocumentSave() override { files::ResetCalls(); }
};

TEST_F(DocumentSave, AFailedFileCallKeepsTheOldFileWhole) {
    using files::Calls;
    const std::string path = WriteFile("level.json", COMPACT);
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.ReadFile(path, error)) << error;
    ASSERT_TRUE(doc.Set("/objects/0/name", "Moved", error)) << error;
    struct Row {
        const char* call;
        int error;
        std::function<void()> inject;
    };
    const Row rows[] = {
        {"open", EACCES, [] { Calls().open = [](const char*, int, mode_t) { return errno = EACCES, -1; }; }},
        {"open on a read-only disk", EROFS,
         [] { Calls().open = [](const char*, int, mode_t) { return errno = EROFS, -1; }; }},
        {"write after a part", ENOSPC,
         [] {
             Calls().write = [calls = 0](int fd, const void* data, size_t size) mutable -> ssize_t {
                 if (++calls > 1) return errno = ENOSPC, -1;
                 return ::write(fd, data, size < 8 ? size : 8);
             };
         }},
        {"fsync", EIO, [] { Calls().fsync = [](int) { return errno = EIO, -1; }; }},
        {"rename", EXDEV,
         [] { Calls().rename = [](const char*, const char*) { return errno = EXDEV, -1; }; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        files::ResetCalls();
        row.inject();
        error.clear();
        EXPECT_FALSE(doc.Save(path, error));
        EXPECT_EQ(error, path + ": cannot be saved: " + std::strerror(row.error));
        EXPECT_EQ(FileText(path), COMPACT) << "the old file, whole";
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
    files::ResetCalls();
    ASSERT_TRUE(doc.Save(path, error)) << error;
    EXPECT_EQ(FileText(path), doc.Text());
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(DocumentSave, AMissingOrReadOnlyFolderIsAnErrorLine) {
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Parse(EXPANDED, "GameData.json", error)) << error;
    const std::string missing = TempDir() + "/no/such/folder/GameData.json";
    EXPECT_FALSE(doc.Save(missing, error));
    EXPECT_EQ(error, missing + ": cannot be saved: " + std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(TempDir() + "/no"));

    if (::geteuid() == 0) GTEST_SKIP() << "a folder's mode does not stop the superuser";
    const std::string folder = TempDir() + "/locked";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/GameData.json";
    ASSERT_TRUE(doc.Save(path, error)) << error;
    ASSERT_TRUE(doc.Set("/type", "GameConfig", error));
    ::chmod(folder.c_str(), 0555);
    EXPECT_FALSE(doc.Save(path, error));
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(error, path + ": cannot be saved: " + std::strerror(EACCES));
    EXPECT_EQ(FileText(path), EXPANDED);
}

} // namespace
