#include "QoTableFixture.h"

#include "TempDir.h"

#include <cstdio>

namespace {

bool Build(const std::string& csv, const std::string& out, const std::string& table,
    const std::vector<std::string>& schema)
{
    TempDir input;
    const std::string csvPath = input / "table.csv";
    if (!WriteFileText(csvPath, csv)) {
        std::fprintf(stderr, "cannot write %s\n", csvPath.c_str());
        return false;
    }
    std::vector<std::string> args = { "build" };
    args.insert(args.end(), schema.begin(), schema.end());
    args.insert(args.end(), { "--table", table, "--", csvPath, out });
    const ProgramRun run = RunQoTable(args);
    if (run.status != 0)
        std::fprintf(stderr, "qotable build failed (%d): %s", run.status, run.err.c_str());
    return run.status == 0;
}

} // namespace

std::string QoTablePath()
{
    return QOTABLE_PATH;
}

ProgramRun RunQoTable(const std::vector<std::string>& args)
{
    return RunTool(QoTablePath(), args);
}

bool BuildTable(
    const std::string& csv, const std::string& out, const std::string& table, const std::string& scripts)
{
    if (scripts.empty())
        return Build(csv, out, table, {});
    return Build(csv, out, table, { "--scripts", scripts });
}

bool BuildTableRes(
    const std::string& csv, const std::string& out, const std::string& table, const std::string& res)
{
    return Build(csv, out, table, { "--res", res });
}
