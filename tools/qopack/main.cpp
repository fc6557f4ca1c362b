// qopack: makes, lists, reads and checks the game's resource packages.

#include "Commands.h"
#include "ToolMain.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Printed to stdout when help is asked for and handed to QoToolUsage for bad arguments. It also
// documents the file layout, so it has to change together with WriteIndex in the package writer,
// which stores the same header and entry fields in this order.
const char kUsage[] = "usage: qopack COMMAND ARGUMENTS\n"
                      "\n"
                      "A package is one flat file, integers unsigned 32-bit little-endian:\n"
                      "  header  magic \"QPK1\", entry count N, index offset\n"
                      "  data    the files' bytes, in sorted path order\n"
                      "  index   N entries of id, data offset, size, CRC-32 of the data\n"
                      "A file's id is the hash of its path relative to the resource root ('/'\n"
                      "separators, case and repeated or leading slashes ignored). A package holds\n"
                      "no names: create writes them beside it in OUT.names, one \"0xID<TAB>path\" a line.\n"
                      "\n"
                      "commands:\n"
                      "  create OUT ROOT [FOLDER...]  pack every regular file below ROOT, or below the\n"
                      "                               named folders of ROOT; symbolic links are skipped\n"
                      "                               and never followed; OUT must lie outside ROOT\n"
                      "  list PKG [--names FILE]      one line per index entry: id, offset, size and,\n"
                      "                               when known, the path (tab separated); names come\n"
                      "                               from PKG.names or FILE, which may also be a plain\n"
                      "                               list of paths, one a line\n"
                      "  cat PKG PATH                 write the bytes stored for PATH to stdout\n"
                      "  hash PATH                    print the id of PATH as 0x%08X (upper-case hex)\n"
                      "  verify PKG                   check the package; one line per problem\n"
                      "\n"
                      "Use -- before an argument that starts with '-'.\n"
                      "exit status: 0 success, 1 failure or damaged package, 2 bad arguments\n";

int Usage(const std::string& problem)
{
    return QoToolUsage("qopack", problem, kUsage);
}

// Result of scanning everything after the command name. Problems are recorded here rather than
// reported, so Run can let a help request win over a bad option.
struct Arguments {
    std::vector<std::string> positional;
    std::string names;
    // Kept apart from names so that an explicitly empty value can be told from an option that was
    // not given.
    bool hasNames = false;
    bool help = false;
    std::string unknown;
};

// Scans from argument 2, past the program name and the command, so argc must be at least 2. Only a
// command that takes names gets --names into the scanner's option list.
Arguments Parse(int argc, char** argv, bool takesNames)
{
    Arguments args;
    std::vector<qotool::OptionSpec> options;
    if (takesNames)
        options.push_back({ "--names", qotool::Takes::kNextArgument });
    qotool::OptionScanner scanner(argc, argv, 2, options);
    qotool::ScannedArg arg;
    while (scanner.Next(arg)) {
        using Kind = qotool::ScannedArg::Kind;
        if (arg.kind == Kind::kOperand) {
            args.positional.push_back(arg.text);
        } else if (arg.kind == Kind::kHelp) {
            // Scanning goes on after a help request; Run looks at the flag once all arguments are
            // sorted.
            args.help = true;
        } else if (arg.kind == Kind::kOption && !args.hasNames) {
            // Only the first --names is taken. A second one fails the hasNames test above and
            // lands in unknown, so it is refused instead of silently replacing the first.
            args.names = arg.value;
            args.hasNames = true;
        } else if (args.unknown.empty()) {
            // Keeps the first offender only, which is the one the usage message names.
            args.unknown = arg.text;
        }
    }
    return args;
}

// Checks arguments in a fixed order: missing command, help command, help option, bad option, then
// the operand count of the chosen command. A bad option is therefore reported even when the
// command itself is unknown.
int Run(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    const std::string command = argv[1];
    if (QoToolIsHelpCommand(command)) {
        std::fputs(kUsage, stdout);
        return qotool::kExitOk;
    }
    const Arguments args = Parse(argc, argv, command == "list");
    if (args.help) {
        std::fputs(kUsage, stdout);
        return qotool::kExitOk;
    }
    if (!args.unknown.empty())
        return Usage(command + ": unknown or incomplete option " + args.unknown);
    const std::vector<std::string>& p = args.positional;
    if (command == "create") {
        if (p.size() < 2)
            return Usage("create: expected OUT ROOT [FOLDER...]");
        // The size test above makes begin() + 2 valid. With OUT, ROOT and "ui" the folder list is
        // just "ui"; with OUT and ROOT alone it is empty, which CollectFiles takes as the whole
        // root.
        return qopack::CreateCommand(p[0], p[1], std::vector<std::string>(p.begin() + 2, p.end()));
    }
    if (command == "list") {
        // ListCommand receives only the string, where empty stands for no option given, so an
        // explicit empty file name has to be refused here.
        if (p.size() != 1 || (args.hasNames && args.names.empty()))
            return Usage("list: expected PKG [--names FILE]");
        return qopack::ListCommand(p[0], args.names);
    }
    if (command == "cat") {
        if (p.size() != 2)
            return Usage("cat: expected PKG PATH");
        return qopack::CatCommand(p[0], p[1]);
    }
    if (command == "hash") {
        if (p.size() != 1)
            return Usage("hash: expected PATH");
        return qopack::HashCommand(p[0]);
    }
    if (command == "verify") {
        if (p.size() != 1)
            return Usage("verify: expected PKG");
        return qopack::VerifyCommand(p[0]);
    }
    return Usage("unknown command " + command);
}

} // namespace

int main(int argc, char** argv)
{
    return QoToolMain("qopack", argc, argv, &Run);
}
