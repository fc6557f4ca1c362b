#pragma once
// The tool's commands. Each writes its output to stdout, one line per problem
// to stderr, and returns the exit status (ToolExit.h).

#include "TableSchema.h"

#include <string>
#include <vector>

namespace qotable {

// Where the schema comes from: `folder` is the --res or --scripts folder.
struct SchemaOption {
    SchemaFrom from = SchemaFrom::kBuiltins;
    std::string folder;
};

int BuildCommand(
    const SchemaOption& schema, const std::string& table, const std::string& csv, const std::string& out);
// An empty `table` dumps by the file's own descriptors.
int DumpCommand(const SchemaOption& schema, const std::string& table, const std::string& file);
// Checks each file with the runtime's reader; a keyed table must also be
// sorted with no key twice.
int CheckCommand(const SchemaOption& schema, const std::string& table, const std::vector<std::string>& files);

} // namespace qotable
