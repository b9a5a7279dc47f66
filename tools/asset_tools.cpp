/*
 * Runs asset commands from an argument list: it parses the list against a table of commands, calls
 * the function that does the work and turns its result struct into printed lines and an exit
 * status. The work functions here print nothing and report through that struct, so they can also
 * be called without the command line. New asset files and schemas are built from the type registry
 * and a freshly created object, so they follow the registered fields and their defaults. Checking
 * and formatting go through the one shared asset store: they point its root at the folder in
 * question, load, then put the old root back and clear the store. Code that uses the store in the
 * same process must expect it to be cleared afterwards.
 */
#include "tools/asset_tools.h"

#include "platform/assets/asset_store.h"
#include "platform/assets/json_document.h"
#include "platform/object/field_json.h"
#include "platform/object/reflect.h"
#include "platform/object/type_of.h"
#include "tools/level_maker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

namespace snapfit::tools {
namespace {

namespace fs = std::filesystem;
using engine::Json;
using engine::TypeInfo;
using engine::TypeKind;

// Besides starting the error lines, this goes into the "Created by" sentence of the schemas, so
// changing it changes generated files.
constexpr const char* PROGRAM = "snapfit_assets";
constexpr const char* SCHEMA_DRAFT = "https://json-schema.org/draft/2020-12/schema";
// This schema refers to the component schemas by bare file name, so they have to be written into
// the same folder.
constexpr const char* SCENE_SCHEMA_FILE = "scene.schema.json";

/// "dir/" and "dir" name the same folder; the loader's messages join the root and a path
/// with one '/', so the root is kept without a trailing one.
std::string TrimFolder(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The loop stops at one character, so "/" stays the root folder, while "a//" becomes "a". An
    // empty string means the current folder.
    return dir.empty() ? "." : dir;
}

// The size test comes first because the subtraction would wrap around for a string shorter than
// the tail, such as "a" against ".json".
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Replaces whatever the file held. On failure `error` is set and the file may be left empty or cut
// short.
bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so a full disk may show only here. The one test after it covers
    // a failed open, write or close.
    file.close();
    if (!file) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

/// Runs the whole-object checks a load would run after reading the fields.
std::string CheckWhole(const engine::Object& object, const std::string& file) {
    engine::LoadContext ctx;
    ctx.file = file;
    // Goes from the object's own type up through its bases and stops at the first check that
    // fails. An empty result means they all passed.
    for (const TypeInfo* t = &object.GetType(); t; t = t->base)
        if (t->validate && !t->validate(object, ctx)) return ctx.error;
    return {};
}

// --- validate -----------------------------------------------------------------------------

struct AssetMention {
    // A JSON pointer, such as /objects/3/template.
    std::string pointer; ///< Where in the file the asset is named.
    std::string asset;   ///< Its path under the asset folder.
};

/// An entry of a scene or template file's "objects", whose "template" names an asset.
bool IsObjectEntry(const std::string& pointer) {
    // "/objects/12" is an entry. "/objects/" is not, for want of an index, nor is
    // "/objects/12/components", because of what follows the digits.
    const std::string prefix = "/objects/";
    return pointer.size() > prefix.size() && pointer.compare(0, prefix.size(), prefix) == 0 &&
           pointer.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

/// Every place a file names another asset, in document order: {"asset": path} at any depth,
/// and the "template" of an object entry. `at.path` is the JSON pointer of `j`.
void CollectMentions(const Json& j, engine::LoadContext& at, std::vector<AssetMention>& out) {
    if (j.is_object()) {
        // Only an object with "asset" as its single key counts as a reference. With further keys
        // beside it, the object is walked like any other.
        if (j.size() == 1 && j.contains("asset") && j["asset"].is_string()) {
            out.push_back({at.path, j["asset"].get<std::string>()});
            return;
        }
        // Decided before the loop, because inside it `at.path` is already the pointer of the
        // child.
        const bool objectEntry = IsObjectEntry(at.path);
        for (auto it = j.begin(); it != j.end(); ++it) {
            engine::LoadContext::Scope scope(at, it.key());
            // Here `at.path` ends in /template, which is the place to report. A "template" key
            // anywhere else gets no special meaning and is just walked.
            if (objectEntry && it.key() == "template" && it.value().is_string())
                out.push_back({at.path, it.value().get<std::string>()});
            else
                CollectMentions(it.value(), at, out);
        }
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) {
            // Adds the index to the pointer while this element is walked, which is how a path like
            // /objects/0 arises.
            engine::LoadContext::Scope scope(at, i);
            CollectMentions(j[i], at, out);
        }
    }
}

/// The line for a file whose own values are fine but which names an asset that does not
/// load: the loader reports only the innermost file, so find where this file names the
/// asset that fails, to give its own JSON path too.
std::string ReferenceProblem(engine::AssetStore& store, const std::string& file, const std::string& relative,
                             const std::string& loaderError) {
    Json doc;
    std::string readError;
    // If the file cannot be read again there is nothing to search, and the loader's own message is
    // used below.
    if (store.ReadJson(relative, doc, readError)) {
        std::vector<AssetMention> mentions;
        engine::LoadContext walk;
        CollectMentions(doc, walk, mentions);
        for (const AssetMention& m : mentions) {
            // A new context for each mention, so the error belongs to that asset and not to one
            // tried before it. The first failing mention in document order is the one reported.
            engine::LoadContext ctx;
            ctx.file = file;
            if (store.Load(m.asset, ctx) == nullptr)
                return file + ": at " + m.pointer + ": the asset \"" + m.asset +
                       "\" does not load: " + ctx.error;
        }
    }
    // Also reached when each asset found loads by itself; the loader's message is then the best
    // account there is.
    return file + ": an asset it names does not load: " + loaderError;
}

// --- schema -------------------------------------------------------------------------------

/// Euler angles read back from a rotation can come out as -0, which reads as a typo.
void DropNegativeZero(Json& j) {
    // -0.0 compares equal to 0.0, so either zero is replaced by the positive one. Integers have no
    // negative zero and are left alone.
    if (j.is_number_float() && j.get<double>() == 0.0)
        j = 0.0;
    else if (j.is_structured())
        for (Json& element : j) DropNegativeZero(element);
}

/// A field's schema with its default value, as a new object writes it.
Json WithDefault(Json schema, Json value) {
    // The value is tidied before it is stored, so vectors and nested structs lose their negative
    // zeros as well.
    DropNegativeZero(value);
    schema["default"] = std::move(value);
    return schema;
}

// The argument's C++ type picks the field description: passing `true` gives the schema of a bool
// with default true. Schema and default thus come from the same description and cannot disagree.
template <class F>
Json TraitSchema(const F& defaultValue) {
    const engine::FieldType& type = engine::FieldTypeOf<F>();
    return WithDefault(engine::ValueSchema(type), engine::WriteValue(type, &defaultValue));
}

/// Keys of a file entry that the loader takes before the fields, so a field of the same name
/// can never be set from a file.
std::vector<std::string> ReservedKeys(const TypeInfo& type) {
    // "enabled" is reserved in component entries alone, so a data asset may have a field of that
    // name and set it from its file.
    if (type.kind == TypeKind::Component) return {"type", "enabled"};
    return {"type"};
}

/// The type's fields that no file can set. A component's are all reachable: one named like a
/// reserved key goes in the entry's nested "fields" object.
std::vector<std::string> UnreachableFields(const TypeInfo& type) {
    if (type.kind == TypeKind::Component) return {};
    const std::vector<std::string> reserved = ReservedKeys(type);
    std::vector<std::string> names;
    // For a data asset this can only find a field called "type", the one key reserved there.
    type.ForEachField([&](const engine::FieldInfo& f) {
        if (std::find(reserved.begin(), reserved.end(), f.name) != reserved.end()) names.push_back(f.name);
    });
    return names;
}

// Shared by the schema's description and the warnings, so both say the same. The wording knows two
// reserved keys; a third one in ReservedKeys would need its own text here.
std::string UnreachableNote(const std::string& field) {
    return "field \"" + field + "\" cannot be set from a file: the key \"" + field +
           "\" is the entry's own " + (field == "type" ? "type name" : "enabled flag");
}

// --- the command line ---------------------------------------------------------------------

/// Takes one or more arguments.
constexpr size_t SOME = static_cast<size_t>(-1);

// One row of the command table. Parse checks the argument count and the option names against it,
// so RunCommand need not.
struct CommandSpec {
    const char* name;
    size_t positionals;               ///< How many arguments, or SOME.
    std::vector<std::string> options; ///< Each takes a value.
};

// Static, because ParsedCommand keeps a pointer to one of these rows after Parse has returned. A
// new command needs a row here and a branch in RunCommand, where an unmatched name falls through
// to the schema command.
const std::vector<CommandSpec>& Commands() {
    static const std::vector<CommandSpec> commands = {
        {"new", 1, {"--dir", "--name"}}, {"new-level", 1, {"--dir"}}, {"menu", 0, {}}, {"validate", 1, {}},
        {"format", SOME, {"--assets"}},  {"schema", 1, {}},
    };
    return commands;
}

// An empty `error` means the line is good: `spec` is then set and the number of positionals fits
// it. Read the other members only after checking that.
struct ParsedCommand {
    const CommandSpec* spec = nullptr;
    std::vector<std::string> positionals;
    std::map<std::string, std::string> options;
    std::string error;
};

// Stops at the first mistake, so the user sees one message at a time. Options and positionals may
// come in any order after the command.
ParsedCommand Parse(const std::vector<std::string>& args) {
    ParsedCommand p;
    if (args.empty()) {
        p.error = "no command given (see --help)";
        return p;
    }
    for (const CommandSpec& c : Commands())
        if (args[0] == c.name) p.spec = &c;
    if (p.spec == nullptr) {
        // `rfind` from position 0 matches only at the very start, so this asks whether the word
        // begins with a dash.
        p.error = (args[0].rfind('-', 0) == 0 ? "unknown option '" : "unknown command '") + args[0] +
                  "' (see --help)";
        return p;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" counts as a positional. Anything longer that starts with a dash must be a
        // known option, so a file named -a.json has to be given as ./-a.json.
        if (a.size() > 1 && a[0] == '-') {
            if (std::find(p.spec->options.begin(), p.spec->options.end(), a) == p.spec->options.end()) {
                p.error = "unknown option '" + a + "' for " + p.spec->name + " (see --help)";
                return p;
            }
            // The next word is taken as the value whatever it looks like: in `--dir --name`, the
            // folder is "--name".
            if (i + 1 >= args.size()) {
                p.error = "option " + a + " needs a value";
                return p;
            }
            // `++i` consumes the value so that the loop does not see it as a positional. `emplace`
            // keeps the first value and returns false when the option is already there.
            if (!p.options.emplace(a, args[++i]).second) {
                p.error = "option " + a + " is given twice";
                return p;
            }
        } else {
            p.positionals.push_back(a);
        }
    }
    // Counted after the loop, once the options and their values have been taken out. `new` alone
    // gives "new takes 1 argument, got 0".
    if (p.spec->positionals == SOME) {
        if (p.positionals.empty())
            p.error = std::string(p.spec->name) + " takes one or more files (see --help)";
    } else if (p.positionals.size() != p.spec->positionals) {
        p.error = std::string(p.spec->name) + " takes " + std::to_string(p.spec->positionals) + " argument" +
                  (p.spec->positionals == 1 ? "" : "s") + ", got " + std::to_string(p.positionals.size()) +
                  " (see --help)";
    }
    return p;
}

// The fallback stands in only for an option that was not given; one given as an empty string comes
// back empty.
std::string Option(const ParsedCommand& p, const std::string& name, std::string fallback) {
    auto it = p.options.find(name);
    return it == p.options.end() ? fallback : it->second;
}

// Needs a command that Parse accepted, since `positionals[0]` is read without a check. Returns 0
// when done and 1 when the command failed; 2 is left to the caller for a bad command line.
int RunCommand(const ParsedCommand& p, std::ostream& out, std::ostream& err) {
    const std::string command = p.spec->name;
    if (command == "menu") {
        // Tab-separated, because menu paths may hold spaces.
        for (const TypeInfo* t : MenuEntries())
            out << t->menuPath << '\t' << t->name << '\t' << t->defaultFileName << ".json\n";
        return 0;
    }
    if (command == "new") {
        // An empty name makes NewAsset use the type's default file name.
        const NewAssetResult r = NewAsset(p.positionals[0], Option(p, "--dir", "."), Option(p, "--name", ""));
        if (!r.ok) {
            err << PROGRAM << ": " << r.error << "\n";
            return 1;
        }
        out << "created " << r.path << "\n";
        // The file has been written, so this is no failure: its default values do not pass the
        // type's own checks yet.
        if (!r.note.empty()) out << "note: the game loads it once it is filled in: " << r.note << "\n";
        return 0;
    }
    if (command == "new-level") {
        const NewLevelResult r = NewLevel(p.positionals[0], Option(p, "--dir", "."));
        if (!r.ok) {
            err << PROGRAM << ": " << r.error << "\n";
            return 1;
        }
        const std::string folder = TrimFolder(Option(p, "--dir", "."));
        for (const std::string& file : r.written) out << "created " << folder << "/" << file << "\n";
        out << "added the level to " << r.gameData << "\n";
        return 0;
    }
    if (command == "validate") {
        const ValidateReport r = ValidateFolder(p.positionals[0]);
        // This error means the folder could not be walked at all; files that do not load are in
        // `problems` instead.
        if (!r.error.empty()) {
            err << PROGRAM << ": " << r.error << "\n";
            return 1;
        }
        // The problem lines go to the normal output and the count to the error output, so a script
        // can read the lines alone.
        for (const std::string& line : r.problems) out << line << "\n";
        const std::string folder = TrimFolder(p.positionals[0]);
        if (!r.problems.empty()) {
            err << PROGRAM << ": " << r.problems.size() << " of " << r.files << " files under " << folder
                << " do not load\n";
            return 1;
        }
        out << "checked " << r.files << " files under " << folder << ": every one loads\n";
        return 0;
    }
    if (command == "format") {
        const FormatReport r = FormatFiles(p.positionals, Option(p, "--assets", ""));
        for (const std::string& line : r.lines) out << line << "\n";
        // One refused file makes the status 1, though the others in the same call have been
        // handled and may be rewritten.
        if (r.refused > 0) {
            err << PROGRAM << ": files refused and left as they were: " << r.refused << " of "
                << p.positionals.size() << "\n";
            return 1;
        }
        return 0;
    }
    // schema
    const SchemaResult r = WriteSchemas(p.positionals[0]);
    if (!r.ok) {
        err << PROGRAM << ": " << r.error << "\n";
        return 1;
    }
    // Warnings leave the status at 0: the schemas are written, but some field of a type cannot be
    // set from a file.
    for (const std::string& w : r.warnings) err << PROGRAM << ": warning: " << w << "\n";
    out << "wrote " << r.written.size() << " schema files to " << TrimFolder(p.positionals[0]) << "\n";
    return 0;
}

} // namespace

std::vector<const TypeInfo*> MenuEntries() {
    std::vector<const TypeInfo*> entries;
    // A type needs a way to create it and a menu path to be offered; other registered types are
    // passed over.
    for (const TypeInfo* t : engine::TypeRegistry::Get().All())
        if (t->kind == TypeKind::DataAsset && t->create && !t->menuPath.empty()) entries.push_back(t);
    // Lower order first, then the path: (1, "B"), (0, "Z"), (1, "A") come out as Z, A, B. Being
    // stable, the sort keeps registry order for entries equal in both, so the result is the same
    // each run for the same registry.
    std::stable_sort(entries.begin(), entries.end(), [](const TypeInfo* a, const TypeInfo* b) {
        return a->menuOrder != b->menuOrder ? a->menuOrder < b->menuOrder : a->menuPath < b->menuPath;
    });
    return entries;
}

// Look at `ok` and not at `path`, which is already filled in when creating or writing the file
// fails.
NewAssetResult NewAsset(const std::string& menuPath, const std::string& dir, const std::string& name) {
    NewAssetResult r;
    const TypeInfo* type = nullptr;
    for (const TypeInfo* t : MenuEntries()) {
        if (t->menuPath != menuPath) continue;
        // The search goes on after a match to find a second type with the same path; picking the
        // first would hide the clash.
        if (type != nullptr) {
            r.error = "the menu path \"" + menuPath + "\" is taken by both " + type->name + " and " + t->name;
            return r;
        }
        type = t;
    }
    if (type == nullptr) {
        r.error =
            "no data asset type has the menu path \"" + menuPath + "\" (`" + PROGRAM + " menu` lists them)";
        return r;
    }

    std::string base = name.empty() ? type->defaultFileName : name;
    // "card" and "card.json" name the same file. One ending is taken off, so "card.json.json"
    // stays as given once it is added back.
    if (EndsWith(base, ".json")) base.resize(base.size() - 5);
    // Keeps the file directly in the chosen folder; a name such as "../card" would otherwise lead
    // out of it.
    if (base.find('/') != std::string::npos || base.find('\\') != std::string::npos) {
        r.error = "the name \"" + name + "\" must not hold a path separator (use --dir for the folder)";
        return r;
    }
    // The same rule the asset store applies, so the file can be named from data.
    std::string pathError;
    // `pathError` stays empty when one of the first three tests hits, so the message then has no
    // reason after it. A name of just ".json" ends up here with an empty base.
    if (base.empty() || base == "." || base == ".." ||
        engine::AssetStore::CheckPath(base + ".json", pathError).empty()) {
        r.error =
            "the name \"" + base + "\" cannot name an asset" + (pathError.empty() ? "" : ": " + pathError);
        return r;
    }
    const std::string folder = TrimFolder(dir);
    std::error_code ec;
    // A missing folder is an error and is not created, so a mistyped --dir leaves no stray folder.
    // The `ec` form reports trouble as false where the other would throw.
    if (!fs::is_directory(folder, ec)) {
        r.error = "the folder \"" + folder + "\" does not exist";
        return r;
    }

    auto object = type->create();
    Json doc = Json::object();
    doc["type"] = type->name;
    // The object is untouched since its creation, so these are the defaults.
    const Json fields = engine::WriteFields(*object);
    for (auto it = fields.begin(); it != fields.end(); ++it) doc[it.key()] = it.value();
    const std::string text = engine::DumpJson(doc, 2) + "\n";

    r.path = folder + "/" + base + ".json";
    // "x" makes the open itself fail on an existing file, so no check-then-write race.
    std::FILE* file = std::fopen(r.path.c_str(), "wx");
    if (file == nullptr) {
        // `errno` has to be read before another library call can change it. EEXIST gets its own
        // message because the file that is there was left alone.
        r.error = errno == EEXIST ? r.path + " already exists; it was not overwritten"
                                  : r.path + ": cannot be created: " + std::strerror(errno);
        return r;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // `fclose` stands first in the test so that it runs after a short write too, and because
    // buffered data may fail only when it is flushed.
    if (std::fclose(file) != 0 || !written) {
        // A half-written file would also block the next try, since the exclusive open refuses a
        // file that exists.
        std::remove(r.path.c_str());
        r.error = r.path + ": cannot be written";
        return r;
    }
    r.note = CheckWhole(*object, r.path);
    r.ok = true;
    return r;
}

// `error` is for a folder that cannot be walked; `problems` holds one line for each file that does
// not load. `files` counts what was checked, so an empty folder gives 0 and no problems.
ValidateReport ValidateFolder(const std::string& dir) {
    ValidateReport report;
    const std::string root = TrimFolder(dir);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        report.error = "\"" + root + "\" is not a folder";
        return report;
    }
    std::vector<std::string> files;
    // The walk uses the forms that do not throw. A failed step sets `ec` and ends the loop, and
    // the whole run is then reported as failed, not as a check of part of the files.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, so an entry whose kind cannot be told is skipped without ending
        // the walk.
        std::error_code kindError;
        if (it->is_regular_file(kindError) && it->path().extension() == ".json")
            files.push_back(it->path().lexically_relative(root).generic_string());
    }
    if (ec) {
        report.error = root + ": cannot be walked: " + ec.message();
        return report;
    }
    // Directory order is unspecified; sorting gives the same report on every system.
    std::sort(files.begin(), files.end());
    report.files = files.size();

    engine::AssetStore& store = engine::AssetStore::Get();
    const std::string previousRoot = store.Root();
    store.SetRoot(root);
    // Cleared so that assets loaded under the previous root cannot stand in for files of this one.
    store.Clear();
    for (const std::string& relative : files) {
        const std::string file = root + "/" + relative;
        engine::LoadContext ctx;
        ctx.file = file;
        if (store.Load(relative, ctx) != nullptr) continue;
        // An error that starts with this file's name is about its own content. With
        // "assets/a.json" being checked, one that starts "assets/b.json: " came from an asset it
        // names, so the place in a.json is looked up and added.
        if (ctx.error.rfind(file + ": ", 0) == 0)
            report.problems.push_back(ctx.error);
        else
            report.problems.push_back(ReferenceProblem(store, file, relative, ctx.error));
    }
    // The relative paths loaded here mean nothing under the old root, so the store is cleared once
    // more.
    store.SetRoot(previousRoot);
    store.Clear();
    return report;
}

namespace {

/// The asset folder of a file: the nearest folder above it that holds scenes, as the game's
/// own asset folder does.
std::string AssetFolderOf(const std::string& file) {
    std::error_code ec;
    // Walked as the path is spelled, so that messages name the file as it was given.
    for (fs::path dir = fs::path(file).lexically_normal().parent_path();; dir = dir.parent_path()) {
        // For "data/x.json" the folders tried are "data" and then the empty path, which stands for
        // the current folder and is probed as ".".
        const fs::path probe = dir.empty() ? fs::path(".") : dir;
        if (fs::is_directory(probe / "scenes", ec)) return probe.generic_string();
        // The end of the climb: an empty path for a relative name, or a root folder, which is its
        // own parent. Without the second test an absolute path would loop forever.
        if (dir.empty() || dir == dir.parent_path()) return {};
    }
}

} // namespace

// Files are handled one by one in the order given, with one line each, and a refused file does not
// stop the rest.
FormatReport FormatFiles(const std::vector<std::string>& files, const std::string& assetsDir) {
    FormatReport report;
    engine::AssetStore& store = engine::AssetStore::Get();
    const std::string previousRoot = store.Root();
    const auto refuse = [&report](std::string line) {
        report.lines.push_back(std::move(line));
        ++report.refused;
    };
    for (const std::string& file : files) {
        std::error_code ec;
        // Found anew for each file, so one call can format files of several asset folders.
        const std::string root = assetsDir.empty() ? AssetFolderOf(file) : TrimFolder(assetsDir);
        if (root.empty()) {
            refuse(file + ": is in no asset folder (a folder holding scenes/): name one with --assets DIR");
            continue;
        }
        const fs::path relative =
            fs::weakly_canonical(file, ec).lexically_relative(fs::weakly_canonical(root, ec));
        const std::string rel = relative.generic_string();
        // A relative path that starts with ".." leads out of the folder, and "." is the folder
        // itself. Neither can be loaded by a path under the root.
        if (ec || rel.empty() || rel == "." || rel.rfind("..", 0) == 0) {
            refuse(file + ": is not inside the asset folder " + root);
            continue;
        }
        // Messages name the file as the loader does: the asset folder, then its path there.
        const std::string name = root + "/" + rel;
        // Binary, so line endings arrive unchanged and the comparison with the writer's text is
        // byte for byte.
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            refuse(name + ": cannot be read");
            continue;
        }
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string original = bytes.str();
        engine::JsonDocument doc;
        std::string error;
        if (!doc.Parse(original, name, error)) {
            refuse(error);
            continue;
        }
        // What is written must load: the loader reads the writer's text, not the file's.
        const std::string text = doc.Text();
        // Set per file because the root may differ from the last one; assets the text names are
        // looked up under it.
        store.SetRoot(root);
        engine::LoadContext ctx;
        if (store.LoadText(text, rel, ctx) == nullptr) {
            refuse(ctx.error);
            continue;
        }
        if (text == original) {
            // Not even the file's time changes: a running game watching it sees nothing.
            report.lines.push_back(file + ": unchanged");
            continue;
        }
        // Reached only by text that was parsed and loaded, which is why a refused file is still as
        // it was. It saves to the path as given, not to the name used in messages.
        if (!doc.Save(file, error)) {
            refuse(error);
            continue;
        }
        report.lines.push_back(file + ": rewritten");
    }
    store.SetRoot(previousRoot);
    store.Clear();
    return report;
}

std::vector<const TypeInfo*> SchemaTypes() {
    std::vector<const TypeInfo*> types;
    // A type that cannot be created is left out, since the defaults in a schema are read from a
    // fresh object. Sorting by name keeps the output independent of the order of registration.
    for (const TypeInfo* t : engine::TypeRegistry::Get().All())
        if ((t->kind == TypeKind::Component || t->kind == TypeKind::DataAsset) && t->create)
            types.push_back(t);
    std::sort(types.begin(), types.end(),
              [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return types;
}

// Describes one component entry or one whole data asset file, depending on the type's kind.
Json TypeSchema(const TypeInfo& type) {
    const bool component = type.kind == TypeKind::Component;
    Json props = Json::object();
    props["type"] = {{"const", type.name}};
    if (component) props["enabled"] = TraitSchema(true);
    if (type.create) {
        const auto fresh = type.create();
        // A field named like a reserved key keeps the key's meaning, as in the loader.
        Json nested = Json::object();
        // `nested` takes each field, `props` only those whose key is still free. A component field
        // called "enabled" therefore appears under "fields", while the top-level "enabled" stays
        // the component's own flag.
        type.ForEachField([&](const engine::FieldInfo& f) {
            Json fieldSchema = WithDefault(engine::FieldSchema(f), engine::WriteField(f, *fresh));
            if (component) nested[f.name] = fieldSchema;
            if (!props.contains(f.name)) props[f.name] = fieldSchema;
        });
        // Every field may also be given in "fields", the only way for one named "type".
        if (component)
            props["fields"] = {{"type", "object"}, {"properties", nested}, {"additionalProperties", false}};
    }
    std::string description =
        component ? "The " + type.name +
                        " component: an entry of an object's \"components\" in a scene or template file."
                  : "A " + type.name + " data asset file.";
    // The full name is added only where it differs, as for a type inside a namespace.
    if (type.fullName != type.name) description += " C++ type " + type.fullName + ".";
    if (!component && !type.menuPath.empty())
        description += " Created by: " + std::string(PROGRAM) + " new \"" + type.menuPath + "\".";
    for (const std::string& field : UnreachableFields(type))
        description += " Its " + UnreachableNote(field) + ".";
    Json schema = Json::object();
    schema["$schema"] = SCHEMA_DRAFT;
    schema["title"] = type.name;
    schema["description"] = description;
    schema["type"] = "object";
    schema["properties"] = props;
    // Only "type" is required; a field left out keeps its default. With additional properties off,
    // an editor marks a misspelt key.
    schema["required"] = Json::array({"type"});
    schema["additionalProperties"] = false;
    return schema;
}

Json SceneSchema() {
    // Defaults as a new object has them, read through the same traits the loader uses.
    const auto fresh = std::make_shared<engine::GameObject>();
    // A reference into `fresh`, so that object has to live until the last default has been read.
    const engine::Transform& pose = *fresh->GetTransform();

    Json object = Json::object();
    object["type"] = "object";
    Json props = Json::object();
    props["id"] = {{"type", "string"},
                   {"description", "Local id, for \"parent\" and {\"ref\": id} in this file."}};
    props["name"] = engine::ValueSchema(engine::FieldTypeOf<std::string>());
    props["parent"] = {{"type", "string"}, {"description", "Id of the parent object in this file."}};
    props["active"] = TraitSchema(fresh->ActiveSelf());
    // The range is spelled out here rather than taken from the field type, so an editor marks 32
    // as wrong.
    props["layer"] = WithDefault({{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}, fresh->layer);
    props["tag"] = TraitSchema(fresh->tag);
    props["position"] = TraitSchema(pose.LocalPosition());
    props["rotation"] = TraitSchema(pose.LocalRotation());
    props["rotation"]["description"] = "Euler angles in degrees, applied z, then x, then y.";
    props["scale"] = TraitSchema(pose.LocalScale());
    props["template"] = {
        {"type", "string"},
        {"description", "Path of a template under the asset folder, cloned as this object."}};
    // The name after $defs must match the key given to the component schema at the end of this
    // function.
    props["components"] = {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}};
    object["properties"] = props;
    object["additionalProperties"] = false;
    // An object made from a template brings the template's components.
    object["dependentSchemas"] = {{"template", {{"not", {{"required", Json::array({"components"})}}}}}};

    Json names = Json::array();
    Json dispatch = Json::array();
    for (const TypeInfo* t : SchemaTypes()) {
        // Data assets are files of their own and cannot be an entry of "components".
        if (t->kind != TypeKind::Component) continue;
        names.push_back(t->name);
        // The "required" inside "if" matters: "properties" alone also holds for an entry without
        // "type", and each branch would then apply to it at once.
        dispatch.push_back(
            {{"if", {{"properties", {{"type", {{"const", t->name}}}}}, {"required", Json::array({"type"})}}},
             {"then", {{"$ref", t->name + ".schema.json"}}}});
    }
    Json component = Json::object();
    component["type"] = "object";
    // Each registered type name selects that type's own schema; any other name is refused.
    component["properties"] = {{"type", names.empty() ? Json(false) : Json{{"enum", names}}}};
    component["required"] = Json::array({"type"});
    // JSON Schema does not allow an empty "allOf", so it is left out when no component is
    // registered.
    if (!dispatch.empty()) component["allOf"] = dispatch;

    Json schema = Json::object();
    schema["$schema"] = SCHEMA_DRAFT;
    schema["title"] = "scene or template file";
    schema["description"] =
        "A scene, or a template (whose first object without a parent is its root): objects with their "
        "components.";
    schema["type"] = "object";
    schema["properties"] = {
        {"objects", {{"type", "array"}, {"minItems", 1}, {"items", {{"$ref", "#/$defs/object"}}}}}};
    schema["required"] = Json::array({"objects"});
    schema["additionalProperties"] = false;
    schema["$defs"] = {{"object", object}, {"component", component}};
    return schema;
}

// On failure `written` still lists the files finished before the error, and they stay on disk.
SchemaResult WriteSchemas(const std::string& outDir) {
    SchemaResult r;
    const std::string folder = TrimFolder(outDir);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // An existing folder is no error, but a plain file in its place is; the second test makes sure
    // there is a folder to write into.
    if (ec || !fs::is_directory(folder, ec)) {
        r.error = "the folder \"" + folder + "\" cannot be made";
        return r;
    }
    // The schemas are all built before the first is written, so an exception while building one
    // leaves the folder's files as they were.
    std::vector<std::pair<std::string, Json>> files;
    for (const TypeInfo* t : SchemaTypes()) {
        files.emplace_back(t->name + ".schema.json", TypeSchema(*t));
        for (const std::string& field : UnreachableFields(*t))
            r.warnings.push_back(t->name + " " + UnreachableNote(field));
    }
    files.emplace_back(SCENE_SCHEMA_FILE, SceneSchema());
    for (auto& [fileName, schema] : files) {
        const std::string path = folder + "/" + fileName;
        if (!WriteText(path, engine::DumpJson(schema, 2) + "\n", r.error)) return r;
        r.written.push_back(path);
    }
    r.ok = true;
    return r;
}

// The command table is separate from this text, so a changed command or option has to be changed
// here too.
std::string HelpText() {
    return "usage: snapfit_assets <command> [arguments]\n"
           "  new \"<menu path>\" [--dir DIR] [--name NAME]\n"
           "                   write a new data asset of the type with that menu path, every field\n"
           "                   at its default, as DIR/NAME.json (default: the current folder and the\n"
           "                   type's default file name); an existing file is never overwritten\n"
           "  new-level NAME [--dir DIR]\n"
           "                   write a level of four simple pieces named NAME into the asset folder\n"
           "                   DIR (default: the current folder): its models, pieces, cards and\n"
           "                   data, checked as the game loads them, and add it to GameData\n"
           "  menu             list the creation menu: menu path, type, default file\n"
           "  validate DIR     load every .json under DIR with DIR as the asset folder, with every\n"
           "                   asset they name; one line per file that does not load\n"
           "  format [--assets DIR] FILE...\n"
           "                   read each file with the document model and the loader and write it\n"
           "                   back through the document writer (a loadable file comes back byte\n"
           "                   for byte); a file with bad JSON or bad data is refused, untouched.\n"
           "                   DIR is the asset folder (default: the nearest above the file that\n"
           "                   holds scenes/)\n"
           "  schema OUT_DIR   write JSON Schema (draft 2020-12) for every component and data asset\n"
           "                   type (<TypeName>.schema.json) and for scene files (scene.schema.json)\n"
           "  --help           print this help\n"
           "exit status: 0 done, 1 the command failed, 2 a bad command line\n";
}

// Help is looked for before parsing and wins wherever it stands, even with a wrong command or in
// the place of an option's value.
int RunAssetsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (std::find_if(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; }) != args.end()) {
        out << HelpText();
        return 0;
    }
    const ParsedCommand p = Parse(args);
    // Nothing has been run yet, so status 2 tells a script that the command line was at fault and
    // no file was touched.
    if (!p.error.empty()) {
        err << PROGRAM << ": " << p.error << "\n";
        return 2;
    }
    try {
        // Runs only after Parse reported no error, so `p.spec` is set here and in the handler
        // below.
        return RunCommand(p, out, err);
    } catch (const std::exception& e) {
        // A tool run ends here rather than aborting: say what went wrong and fail.
        err << PROGRAM << ": " << p.spec->name << " failed: " << e.what() << "\n";
        return 1;
    }
}

} // namespace snapfit::tools
