/*
 * Turns the boot host's command line into a BootOptions and holds its usage text. ParseBootOptions
 * declares its options to the scanner, then sends each scanned value to its field, passing numbers
 * and the clock through small parsers that write their output only on success. Options not given
 * leave their fields as the caller passed them, normally the struct's defaults. The required
 * folders are checked after the whole scan, so arguments may come in any order.
 */
#include "BootOptions.h"

#include "OptionScanner.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Accepts a decimal number from min to max, both included, and leaves `out` untouched otherwise.
// strtol skips leading white space and takes a sign, so " +5" passes, while "12x" stops at the 'x'
// and is refused.
bool ParseNumber(const char* text, long min, long max, long& out)
{
    if (!text || !*text)
        return false;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Text without digits, such as "abc", leaves `end` at its start, so the terminator test
    // refuses it too.
    if (errno != 0 || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

// Parses through a long and narrows afterwards. The caller's min and max must fit an int, as all
// those below do, or the cast could change the value.
bool ParseInt(const char* text, long min, long max, int& out)
{
    long value = 0;
    if (!ParseNumber(text, min, max, value))
        return false;
    out = static_cast<int>(value);
    return true;
}

// The match is exact and case-sensitive: "Real" is refused and `out` keeps its value.
bool ParseClock(const char* text, BootOptions::Clock& out)
{
    if (std::strcmp(text, "real") == 0)
        out = BootOptions::Clock::Real;
    else if (std::strcmp(text, "sim60") == 0)
        out = BootOptions::Clock::Sim60;
    else
        return false;
    return true;
}

} // namespace

const char* BootUsage()
{
    // The defaults quoted here are plain text, not taken from BootOptions, so a changed
    // initialiser there must be changed here too.
    return "usage: qoboot --res DIR --doc DIR [options]\n"
           "\n"
           "Boots the runtime on the engine stand-in as the Android host would (director,\n"
           "GL view frame size, design resolution, scene, then the runtime's boot), runs\n"
           "host frames through the application's frame step, prints how many process\n"
           "steps and draws ran, tears the runtime down and prints where the log went.\n"
           "\n"
           "  --res DIR            resource folder (packages)\n"
           "  --doc DIR            writable document folder (created one level deep if missing)\n"
           "  --operator DIR       operator folder (default: empty)\n"
           "  --width N            GL view frame width (default 720)\n"
           "  --height N           GL view frame height (default 1280)\n"
           "  --version N          package version code (default 1)\n"
           "  --version-name TEXT  package version name (default 1.0)\n"
           "  --package TEXT       package name (default com.velmora.qo)\n"
           "  --device-id TEXT     device id (default qoboot-device)\n"
           "  --device-name TEXT   device name (default qoboot)\n"
           "  --frames N           number of host frames (default 300)\n"
           "  --clock real|sim60   real: frames paced about 16 ms apart on the real clock;\n"
           "                       sim60: a simulated clock advanced 1000/60 ms per frame,\n"
           "                       without waiting (default)\n"
           "  --help               this text\n"
           "\n"
           "Exit status: 0 after a successful boot and teardown, 1 when the boot failed,\n"
           "2 on a bad command line.\n";
}

bool ParseBootOptions(int argc, char** argv, BootOptions& out, std::string& error)
{
    // A name added here also needs its own branch in the chain below: the final else treats
    // whatever is left as --clock.
    const char* const names[] = { "--res", "--doc", "--operator", "--width", "--height", "--version",
        "--version-name", "--package", "--device-id", "--device-name", "--frames", "--clock" };
    std::vector<qotool::OptionSpec> options;
    for (const char* name : names)
        options.push_back({ name, qotool::Takes::kNextArgument });
    qotool::OptionScanner scanner(argc, argv, 1, options);
    qotool::ScannedArg arg;
    while (scanner.Next(arg)) {
        using Kind = qotool::ScannedArg::Kind;
        // Returns before the required folders are checked, so a true result does not promise
        // usable paths. The caller has to test bHelp first.
        if (arg.kind == Kind::kHelp) {
            out.bHelp = true;
            return true;
        }
        if (arg.kind == Kind::kOperand) {
            error = "unknown argument " + arg.text;
            return false;
        }
        if (arg.kind == Kind::kUnknown) {
            error = "unknown option " + arg.text;
            return false;
        }
        if (arg.kind == Kind::kMissingValue) {
            error = "missing value for " + arg.name;
            return false;
        }
        const std::string& option = arg.name;
        // Points into `arg`, which the next scan reuses, so each branch copies or parses the value
        // at once.
        const char* value = arg.value.c_str();
        bool ok = true;
        if (option == "--res")
            out.strResPath = value;
        else if (option == "--doc")
            out.strDocPath = value;
        else if (option == "--operator")
            out.strOperatorPath = value;
        else if (option == "--width")
            ok = ParseInt(value, 1, 100000, out.nWidth);
        else if (option == "--height")
            ok = ParseInt(value, 1, 100000, out.nHeight);
        else if (option == "--version")
            ok = ParseInt(value, 0, INT_MAX, out.nVersion);
        else if (option == "--version-name")
            out.strVersionName = value;
        else if (option == "--package")
            out.strPackage = value;
        else if (option == "--device-id")
            out.strDeviceId = value;
        else if (option == "--device-name")
            out.strDeviceName = value;
        else if (option == "--frames")
            ok = ParseNumber(value, 0, 100000000, out.nFrames);
        else // --clock
            ok = ParseClock(value, out.eClock);
        // Only the number and clock branches can clear `ok`. For example, "--width 0" is below the
        // minimum of 1 and gives "bad value for --width: 0". Fields set by earlier options keep
        // their new values.
        if (!ok) {
            error = "bad value for " + option + ": " + value;
            return false;
        }
    }
    // An empty value counts as missing. This check also guarantees that the document path has a
    // last character for back() to read; "data" then becomes "data/".
    if (out.strResPath.empty() || out.strDocPath.empty()) {
        error = "--res and --doc are required";
        return false;
    }
    // The runtime joins the document folder with its subfolders directly.
    if (out.strDocPath.back() != '/')
        out.strDocPath += '/';
    return true;
}
