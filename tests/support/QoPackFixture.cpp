#include "QoPackFixture.h"

#include "TempDir.h"

#include <cstdio>
#include <filesystem>

std::string QoPackPath()
{
    return QOPACK_PATH;
}

ProgramRun RunQoPack(const std::vector<std::string>& args)
{
    return RunTool(QoPackPath(), args);
}

ProgramRun RunQoCodec(const std::vector<std::string>& args, const std::string& stdinPath)
{
    return RunTool(QOCODEC_PATH, args, stdinPath);
}

bool MakePackage(const std::string& out, const std::string& root, const std::vector<std::string>& folders)
{
    std::vector<std::string> args = { "create", out, root };
    args.insert(args.end(), folders.begin(), folders.end());
    const ProgramRun run = RunQoPack(args);
    if (run.status != 0)
        std::fprintf(stderr, "qopack create failed (%d): %s", run.status, run.err.c_str());
    return run.status == 0;
}

bool WriteFiles(const std::string& root, const std::map<std::string, std::string>& files)
{
    for (const auto& file : files) {
        const std::filesystem::path path = std::filesystem::path(root) / file.first;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec || !WriteFileText(path.string(), file.second))
            return false;
    }
    return true;
}
