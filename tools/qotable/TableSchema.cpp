/*
 * Gets one table's id, index field, struct name and columns by mounting a resource folder and
 * asking the runtime's registry. For SchemaFrom::kRes the given folder is mounted as it is.
 * Otherwise a temporary resource folder is made, a script tree is packed into it, and that folder
 * is mounted; for kBuiltins the tree consists of two empty scripts. The temporary folder must
 * exist until the packages are closed.
 */
#include "TableSchema.h"

#include "KFDBInfoFinderImpl.h"
#include "PackTree.h"
#include "PackWriter.h"
#include "QoFileAccess.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qotable {

namespace {

namespace fs = std::filesystem;

// A resource folder made for one run and removed with everything in it.
class TempResFolder {
public:
    ~TempResFolder()
    {
        // The path stays empty when Create fails, so nothing is removed then. The error_code
        // overload keeps remove_all from throwing a filesystem error out of the destructor.
        if (!m_path.empty()) {
            std::error_code ec;
            fs::remove_all(m_path, ec);
        }
    }
    bool Create(std::string& error)
    {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "qotable.XXXXXX").string();
        // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
        // afterwards. The slash added below lets callers append file names directly.
        if (ec || !mkdtemp(pattern.data())) {
            error = "cannot make a temporary folder";
            return false;
        }
        m_path = pattern + "/";
        return true;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

bool WriteFile(const std::string& path, const std::string& text, std::string& error)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing before the test flushes the buffer, so a late write error shows in the stream state.
    out.close();
    if (ec || !out) {
        error = "cannot write " + qopack::PrintablePath(path);
        return false;
    }
    return true;
}

// Packs `root`'s script/ tree as the package script of `res` and lists it in
// ini/data.ini, so the registry's searcher finds the scripts in a package as
// it does in the game.
bool PackScripts(const std::string& root, const std::string& res, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(fs::path(root) / "script", ec)) {
        error = qopack::PrintablePath(root) + " holds no script folder";
        return false;
    }
    std::vector<qopack::SourceFile> files;
    // Notes go to stderr because dump writes its CSV to stdout.
    const auto note = [](const std::string& line) { std::fprintf(stderr, "qotable: %s\n", line.c_str()); };
    if (!qopack::CollectFiles(root, { "script" }, files, note, error)
        || !qopack::WritePackage(res + "script.pak", files, error))
        return false;
    // Reached only once script.pak has been written, so the list never names a package that failed
    // to build. `res` must end in a slash, as both paths are made by appending to it.
    return WriteFile(res + "ini/data.ini", "script.pak\n", error);
}

bool PickTable(
    const KFDBInfoFinderImpl& finder, const std::string& table, TableSchema& schema, std::string& error)
{
    std::string known;
    for (unsigned i = 0; i < finder.GetFileAmount(); ++i) {
        const char* name = nullptr;
        if (!finder.GetFileName(i, name) || !name)
            continue;
        if (table == name) {
            // The position in the registry serves as the table id, which CheckOne later passes to
            // the reader.
            schema.id = i;
            schema.indexField = finder.GetFileIndexField(i);
            return finder.GetFileStruct(i, schema.structName) && finder.GetFieldInfo(i, schema.fields);
        }
        // Collects the names passed over, for the message when no table matches.
        known += (known.empty() ? "" : ", ") + qopack::PrintablePath(name);
    }
    error = "no table " + qopack::PrintablePath(table) + " in the schema (known: " + known + ")";
    return false;
}

// Mounts `res` as the runtime does (no patch folder), lets the registry run
// the scripts, and unmounts again.
bool ReadSchema(const std::string& res, const std::string& table, TableSchema& schema, std::string& error)
{
    const std::string patch = res + "patch-none/";
    QoPackagesInit(res.c_str(), patch.c_str());
    KFDBInfoFinderImpl* finder = KFDBGetFileInfoGame(StringT(res));
    // PickTable has to run while the packages are mounted. Its result is kept in `found` so that
    // they are closed whether or not the table was found.
    const bool found = finder && PickTable(*finder, table, schema, error);
    QoPackagesClose(nullptr);
    return found;
}

} // namespace

bool LoadTableSchema(SchemaFrom from, const std::string& folder, const std::string& table,
    TableSchema& schema, std::string& error)
{
    if (from == SchemaFrom::kRes) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            error = "resource folder " + qopack::PrintablePath(folder) + " is not a folder";
            return false;
        }
        // An empty folder name has already failed is_directory, so back() has a character to look
        // at. The slash is needed because ReadSchema appends to this path.
        return ReadSchema(folder.back() == '/' ? folder : folder + "/", table, schema, error);
    }
    // Destroyed after the return expression at the end has been evaluated, so the folder is
    // deleted only when ReadSchema has closed the packages.
    TempResFolder res;
    if (!res.Create(error))
        return false;
    std::string root = folder;
    // The empty scripts give PackScripts the script folder it insists on without defining anything
    // themselves. They lie inside the temporary folder and vanish with it.
    if (from == SchemaFrom::kBuiltins) {
        root = res.Path() + "builtins";
        if (!WriteFile(root + "/script/EnvConfig.lua", "", error)
            || !WriteFile(root + "/script/GameConfig.lua", "", error))
            return false;
    }
    return PackScripts(root, res.Path(), error) && ReadSchema(res.Path(), table, schema, error);
}

} // namespace qotable
