// qoatlas: writes a small texture atlas, a PNG of coloured frames and the
// property list that describes them, for the demo's resources.

#include "Atlas.h"
#include "OutputFile.h"
#include "PackTree.h"
#include "PngWriter.h"
#include "ToolMain.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: qoatlas OUT NAME\n"
                      "\n"
                      "Writes OUT/NAME.png, the demo's frames (demo_red, demo_green, demo_blue,\n"
                      "demo_gold) side by side a transparent pixel apart, and OUT/NAME.plist, their\n"
                      "atlas description (frames: frame, rotated, offset, sourceSize; metadata:\n"
                      "textureFileName NAME.png), each written under a temporary name and renamed\n"
                      "into place. OUT is made when missing. NAME is 1 to 64 letters, digits, '_'\n"
                      "or '-'. Prints each frame's name and rectangle.\n"
                      "\n"
                      "Use -- before an argument that starts with '-'.\n"
                      "exit status: 0 success, 1 failure, 2 bad arguments\n";

int Usage(const std::string& problem)
{
    return QoToolUsage("qoatlas", problem, kUsage);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "qoatlas: %s\n", message.c_str());
    return qotool::kExitFailed;
}

// Runs the four steps in order and stops at the first that fails, leaving that step's message in
// `error`. Commit comes last, so a failed write or finish does not reach it.
bool WriteWhole(const std::string& path, const void* data, size_t size, std::string& error)
{
    qopack::OutputFile out;
    return out.Begin(path, error) && out.Write(data, size, error) && out.Finish(error) && out.Commit(error);
}

// Checks the whole command line before touching the disk, then lays out, encodes and writes. Bad
// arguments therefore leave no folder or file behind.
int Run(int argc, char** argv)
{
    std::vector<std::string> operands;
    // With an empty option list, only operands and help get through the loop below. Scanning
    // starts at 1 to skip the program name.
    qotool::OptionScanner scanner(argc, argv, 1, {});
    qotool::ScannedArg arg;
    while (scanner.Next(arg)) {
        using Kind = qotool::ScannedArg::Kind;
        // Help ends the run as soon as it is met, so the operand count does not matter then.
        if (arg.kind == Kind::kHelp) {
            std::fputs(kUsage, stdout);
            return qotool::kExitOk;
        }
        if (arg.kind != Kind::kOperand)
            return Usage("unknown option " + arg.name);
        operands.push_back(arg.text);
    }
    if (operands.size() != 2)
        return Usage("expected OUT and NAME");
    // These references stay valid because `operands` no longer grows after the scan.
    const std::string& folder = operands[0];
    const std::string& name = operands[1];
    if (folder.empty())
        return Usage("OUT must not be empty");
    if (!qoatlas::IsAtlasName(name))
        return Usage("bad atlas name " + qopack::PrintablePath(name));

    // The error_code overload reports failure without throwing. A folder that already exists is
    // not an error and leaves `ec` clear.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Fail("cannot make " + qopack::PrintablePath(folder) + ": " + ec.message());
    const qoatlas::Atlas atlas = qoatlas::LayOut(qoatlas::DemoFrames());
    std::vector<unsigned char> png;
    std::string error;
    // The PNG is encoded in memory before an output file is opened, so an encoding failure leaves
    // existing output files as they were.
    if (!qotool::WriteRgbaPng(atlas.width, atlas.height, atlas.rgba.data(), png, error))
        return Fail("cannot encode the atlas: " + error);
    const std::string base = (std::filesystem::path(folder) / name).string();
    const std::string plist = qoatlas::PlistText(atlas, name + ".png");
    // The order matters: the plist names the texture, so it is written only after the PNG is in
    // place. If the plist then fails, the new PNG stays.
    if (!WriteWhole(base + ".png", png.data(), png.size(), error)
        || !WriteWhole(base + ".plist", plist.data(), plist.size(), error))
        return Fail(error);

    std::printf("%s.plist: %zu frames on %s.png (%u x %u)\n", qopack::PrintablePath(base).c_str(),
        atlas.frames.size(), name.c_str(), atlas.width, atlas.height);
    // The rectangle is x, y, width, height; the second demo frame prints as "demo_green
    // 25,0,16,16".
    for (const qoatlas::Frame& frame : atlas.frames)
        std::printf("  %s %u,%u,%u,%u\n", frame.name.c_str(), frame.x, frame.y, frame.width, frame.height);
    return qotool::kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    return QoToolMain("qoatlas", argc, argv, &Run);
}
