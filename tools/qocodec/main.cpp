// qocodec: runs the runtime's codecs, digests and ciphers over a file or
// standard input, so data can be prepared and inspected off the device.

#include "Commands.h"
#include "ToolMain.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The text goes out through fputs for help, which leaves the "0x%08X" in it as it stands; used as
// a printf format it would ask for an argument.
const char kUsage[]
    = "usage: qocodec COMMAND [OPTIONS] [FILE]\n"
      "\n"
      "commands:\n"
      "  zlib -c|-d [FILE]               compress to / decompress from a zlib stream\n"
      "  quicklz -c|-d [--32|--64] [FILE]\n"
      "                                  compress to / decompress from QuickLZ blocks,\n"
      "                                  one per 262,144 input bytes, as this build\n"
      "                                  writes them; --32 / --64 write the blocks of a\n"
      "                                  32-bit / 64-bit build (any width decodes)\n"
      "  md5 [FILE]                      print the MD5 digest as 32 hex digits\n"
      "  xxtea -e|-d --key-file KEY [FILE]\n"
      "                                  encrypt / decrypt with XXTEA; the key is the bytes\n"
      "                                  of the file KEY exactly (a newline counts; only the\n"
      "                                  first 16 bytes are used). A key is never taken\n"
      "                                  from the command line, where others can see it.\n"
      "  bphash [FILE]                   print the BP hash as 0x%08X\n"
      "\n"
      "Data comes from FILE, or standard input when FILE is absent or \"-\", and\n"
      "results go to standard output byte for byte. Use -- before a FILE that\n"
      "starts with '-'.\n"
      "exit status: 0 success, 1 failure or bad data, 2 bad arguments\n";

int Usage(const std::string& problem)
{
    return QoToolUsage("qocodec", problem, kUsage);
}

// What Parse found after the command name. Parse does not know which options suit which command;
// Run decides that from these fields.
struct Arguments {
    // 0 means that no mode was given.
    char mode = 0; // 'c', 'd' or 'e', from -c, -d, -e
    qocodec::QlzWidth width = qocodec::QlzWidth::kNative;
    // Kept beside `width` because kNative alone would not say whether an option was given; it also
    // supplies the name for the conflict message.
    std::string widthOption; // "--32" or "--64" when given
    // Set even when the name is empty, so a second --key-file is still recognised as a repeat.
    bool hasKeyFile = false;
    std::string keyFile;
    std::vector<std::string> files;
    bool help = false;
    // The first problem found, or empty when the arguments parsed.
    std::string problem;
};

// Spellings a user may try for passing a key directly. They are not in the scanner's table; Parse
// uses this to answer with advice instead of a plain "unknown option".
bool IsKeyOption(const std::string& name)
{
    return name == "--key" || name == "-k" || name == "--password" || name == "-p";
}

// Keeps the first problem and drops later ones. Parse carries on scanning after a note, so a help
// request further along is still seen.
void Note(Arguments& args, const std::string& problem)
{
    if (args.problem.empty())
        args.problem = problem;
}

// Problems name an option by its name alone: text after '=' may be a secret
// and is never echoed.
Arguments Parse(int argc, char** argv)
{
    Arguments args;
    // Scanning starts at index 2, since argv[1] is the command name.
    qotool::OptionScanner scanner(argc, argv, 2,
        { { "-c", qotool::Takes::kNothing }, { "-d", qotool::Takes::kNothing },
            { "-e", qotool::Takes::kNothing }, { "--32", qotool::Takes::kNothing },
            { "--64", qotool::Takes::kNothing }, { "--key-file", qotool::Takes::kNextOrEquals } });
    qotool::ScannedArg arg;
    while (scanner.Next(arg)) {
        using Kind = qotool::ScannedArg::Kind;
        const bool keyFile = arg.name == "--key-file";
        if (arg.kind == Kind::kOperand) {
            args.files.push_back(arg.text);
        } else if (arg.kind == Kind::kHelp) {
            args.help = true;
        } else if (arg.kind == Kind::kOption && (arg.name == "--32" || arg.name == "--64")) {
            // Repeating the same width is accepted; "--32 --64" is noted as a conflict.
            if (!args.widthOption.empty() && args.widthOption != arg.name)
                Note(args, "choose one of " + args.widthOption + " and " + arg.name);
            args.widthOption = arg.name;
            args.width = arg.name == "--32" ? qocodec::QlzWidth::k32 : qocodec::QlzWidth::k64;
        } else if (arg.kind == Kind::kOption && !keyFile) { // -c, -d or -e
            // The letter after the dash is the mode: "-c" gives 'c'. "-c -c" passes and "-c -d" is
            // noted.
            if (args.mode && args.mode != arg.name[1])
                Note(args, "choose one of " + std::string("-") + args.mode + " and " + arg.name);
            args.mode = arg.name[1];
        } else if ((arg.kind == Kind::kOption || arg.kind == Kind::kMissingValue) && keyFile
            && !args.hasKeyFile) {
            // Only the first --key-file arrives here. A second one fails the !hasKeyFile test, is
            // not a key option either, and ends in the last branch as repeated.
            args.keyFile = arg.value;
            args.hasKeyFile = true;
            // Caught here because an empty path would otherwise stand for standard input, which
            // carries the data.
            if (args.keyFile.empty())
                Note(args, "--key-file needs a file name");
        } else if (IsKeyOption(arg.name)) {
            Note(args,
                "a key is never taken from the command line; put it in a file and pass --key-file FILE");
        } else {
            Note(args, "unknown or repeated option " + arg.name);
        }
    }
    return args;
}

// True when a mode was given and is one of the letters in `modes`: with "cd", 'c' and 'd' pass,
// while 'e' and a missing mode do not.
bool HasModeOf(const Arguments& args, const char* modes)
{
    return args.mode && std::string(modes).find(args.mode) != std::string::npos;
}

// Settles help and problems first, then picks the command and checks that its options fit. Options
// are scanned before the command name is looked up, so an unknown command with a bad option is
// reported for the option.
int Run(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    const std::string command = argv[1];
    if (QoToolIsHelpCommand(command)) {
        std::fputs(kUsage, stdout);
        return qotool::kExitOk;
    }
    const Arguments args = Parse(argc, argv);
    // Help wins over a noted problem.
    if (args.help) {
        std::fputs(kUsage, stdout);
        return qotool::kExitOk;
    }
    if (!args.problem.empty())
        return Usage(command + ": " + args.problem);
    if (args.files.size() > 1)
        return Usage(command + ": expected at most one FILE");
    // An empty name selects standard input, as "-" does when StreamInput sees it.
    const std::string input = args.files.empty() ? std::string() : args.files[0];
    const bool keyless = !args.hasKeyFile;
    const bool widthGiven = !args.widthOption.empty();
    if (command == "zlib") {
        // The three tests want a mode of c or d, no width and no key file; "zlib -d --32" is
        // refused.
        if (!HasModeOf(args, "cd") || widthGiven || !keyless)
            return Usage("zlib: expected -c|-d [FILE]");
        return qocodec::ZlibCommand(args.mode == 'c', input);
    }
    if (command == "quicklz") {
        // A width is allowed only with -c, because decoding takes blocks of any width.
        if (!HasModeOf(args, "cd") || (widthGiven && args.mode != 'c') || !keyless)
            return Usage("quicklz: expected -c [--32|--64] [FILE] or -d [FILE]");
        return qocodec::QuickLzCommand(args.mode == 'c', args.width, input);
    }
    if (command == "md5" || command == "bphash") {
        // The digests take no options at all, just the input.
        if (args.mode || widthGiven || !keyless)
            return Usage(command + ": expected [FILE]");
        return command == "md5" ? qocodec::Md5Command(input) : qocodec::BpHashCommand(input);
    }
    if (command == "xxtea") {
        // The only command that requires a key file, so `keyless` is tested the other way round
        // here.
        if (!HasModeOf(args, "ed") || widthGiven || keyless)
            return Usage("xxtea: expected -e|-d --key-file KEY [FILE]");
        return qocodec::XxteaCommand(args.mode == 'e', args.keyFile, input);
    }
    return Usage("unknown command " + command);
}

} // namespace

int main(int argc, char** argv)
{
    return QoToolMain("qocodec", argc, argv, &Run);
}
