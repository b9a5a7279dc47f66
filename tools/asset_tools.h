#pragma once

// The asset tools behind `snapfit_assets`: new data assets from the creation menu, a check of
// a folder of data files with the game's own loader, files rewritten through the document
// writer, and JSON Schema for every file kind. They work from the registered reflection
// descriptions, so they know exactly the types and fields the game loads.

#include "platform/object/type_info.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace snapfit::tools {

/// Data asset types that the creation menu offers, by menu order, then menu path.
std::vector<const engine::TypeInfo*> MenuEntries();

struct NewAssetResult {
    bool ok = false;
    std::string path;  ///< The file written.
    std::string note;  ///< Why the game will not load it until it is filled in; empty if it loads.
    std::string error; ///< Set when nothing was written.
};

/// Writes a data asset of the type registered under this menu path, every field at its
/// default, as `<dir>/<name>.json` (`name` empty: the type's default file name). Never
/// overwrites a file; refuses names the asset store could not load.
[[nodiscard]] NewAssetResult NewAsset(const std::string& menuPath, const std::string& dir,
                                      const std::string& name);

struct ValidateReport {
    size_t files = 0;                  ///< `.json` files found under the folder.
    std::vector<std::string> problems; ///< One line per file that does not load, by path.
    std::string error;                 ///< Set when the folder itself cannot be walked.
};

/// Loads every `.json` under `dir` (recursively) through the asset store with `dir` as the
/// asset folder, and with it every asset they refer to. Uses the process's asset store: it
/// is pointed at `dir` for the check and afterwards back at its previous folder, emptied.
ValidateReport ValidateFolder(const std::string& dir);

struct FormatReport {
    /// One line per file, in the order given: "<file>: unchanged", "<file>: rewritten", or for
    /// a file refused (and left as it was) the line saying why.
    std::vector<std::string> lines;
    size_t refused = 0;
};

/// Reads each file through the document model and the game's loader, with `assetsDir` as the
/// asset folder (empty: the nearest folder above the file that holds `scenes/`), and writes it
/// back through the document writer. A file the game loads comes back byte for byte; one with
/// bad JSON or bad data is refused with the loader's line and not touched. Uses the process's
/// asset store as ValidateFolder does.
FormatReport FormatFiles(const std::vector<std::string>& files, const std::string& assetsDir);

/// Types that get a schema file: registered component and data asset types that data files
/// can name (those with a factory), by name.
std::vector<const engine::TypeInfo*> SchemaTypes();
/// JSON Schema of one type's entry: a component as listed under an object's "components", or
/// a whole data asset file.
engine::Json TypeSchema(const engine::TypeInfo& type);
/// JSON Schema of scene and template files; each component entry refers to its type's file.
engine::Json SceneSchema();

struct SchemaResult {
    bool ok = false;
    std::vector<std::string> written; ///< Paths of the files written.
    /// One line per field that no file can set: one named like a key the loader takes for the
    /// entry itself ("type", and "enabled" for a component).
    std::vector<std::string> warnings;
    std::string error;
};

/// Writes `<TypeName>.schema.json` for every schema type and `scene.schema.json` into
/// `outDir` (made if missing), replacing files of those names.
[[nodiscard]] SchemaResult WriteSchemas(const std::string& outDir);

std::string HelpText();

/// The command line without the program name. Returns the exit status: 0 done, 1 the command
/// failed (bad data, a file in the way), 2 the command line itself is wrong.
int RunAssetsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace snapfit::tools
