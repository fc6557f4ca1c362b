#pragma once
// The columns of one table, taken from the schema the runtime itself builds:
// the built-in tables and the configuration scripts EnvConfig and GameConfig,
// run by the runtime's registry and found through the package layer.

#include "KFDBSystem.h"
#include "StringT.h"

#include <string>
#include <vector>

namespace qotable {

enum class SchemaFrom {
    kBuiltins, // no scripts: only System and SpriteMap are known
    kRes, // a resource folder: its ini/data.ini packages are mounted
    kScripts, // a folder holding script/EnvConfig.lua and the like as loose files
};

struct TableSchema {
    unsigned id = 0; // the table's position in the registry
    StringT structName;
    int indexField = -1;
    std::vector<KFDB_FIELD> fields;
};

// Builds the schema from `folder` (unused for kBuiltins) and takes table
// `table` from it. For kScripts the folder's script/ tree is packed into a
// package named script in a temporary resource folder, which is how the
// runtime meets its scripts. False with the reason, which names the known
// tables when `table` is not among them.
bool LoadTableSchema(SchemaFrom from, const std::string& folder, const std::string& table,
    TableSchema& schema, std::string& error);

} // namespace qotable
