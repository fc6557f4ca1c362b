// qotable: compiles configuration tables from CSV into the runtime's table
// files, and dumps and checks them.

#include "Commands.h"
#include "ToolMain.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Printed whole for help and handed to QoToolUsage along with the message for bad arguments. The
// option names and operand counts given here are enforced separately in Parse and Run, and Run
// repeats each command's syntax in a short "expected" line, so a change to the syntax has to be
// made in all of these places.
const char kUsage[] = "usage: qotable COMMAND ARGUMENTS\n"
                      "\n"
                      "commands:\n"
                      "  build SCHEMA --table NAME CSV OUT\n"
                      "        compile CSV into the table file OUT (written under a temporary name and\n"
                      "        renamed into place). The CSV is UTF-8 (RFC 4180 quoting; empty lines are\n"
                      "        skipped); its first row names the table's columns in order, as NAME or\n"
                      "        NAME:TYPE. Every value must fit its column's type and, unless both are 0,\n"
                      "        its declared lower and upper limits (numbers only). A table with an index\n"
                      "        column is sorted by its first column; a key may appear only once.\n"
                      "        Problems read \"row N, column NAME: value 'V': why\", rows counted from\n"
                      "        the header (row 1).\n"
                      "  dump FILE [SCHEMA --table NAME]\n"
                      "        print the table as CSV with a NAME:TYPE header; with --table the file is\n"
                      "        first checked against that table's columns, without it the file's own\n"
                      "        column descriptors are used\n"
                      "  check FILE... SCHEMA --table NAME\n"
                      "        open each file with the runtime's table reader and print its verdict; a\n"
                      "        table with an index column must also be sorted with unique keys\n"
                      "\n"
                      "SCHEMA says where the columns come from: the runtime's own registry runs the\n"
                      "configuration scripts EnvConfig and GameConfig as the game does.\n"
                      "  --res DIR      a resource folder: the packages of DIR/ini/data.ini are mounted\n"
                      "                 (no patch folder), so the scripts come from the package script\n"
                      "  --scripts DIR  a folder holding script/EnvConfig.lua (and GameConfig.lua,\n"
                      "                 script/base/...) as loose files; they are packed into a\n"
                      "                 temporary package script\n"
                      "  neither        only the built-in tables System and SpriteMap are known\n"
                      "\n"
                      "Use -- before an argument that starts with '-'.\n"
                      "exit status: 0 success, 1 failure or bad table, 2 bad arguments\n";

// Returns the exit status as well as reporting the problem, so Run can leave with `return
// Usage(...)` at any point.
int Usage(const std::string& problem)
{
    return QoToolUsage("qotable", problem, kUsage);
}

// What Parse gathers from the command line. Nothing is printed or rejected while scanning: Run
// reads help first, then problem, and only then looks at the rest.
struct Arguments {
    std::vector<std::string> positional;
    // Keeps its default when neither --res nor --scripts is given, and is passed to the commands
    // even then.
    qotable::SchemaOption schema;
    bool hasSchema = false;
    std::string table;
    bool hasTable = false;
    bool help = false;
    // The first complaint found; later ones are dropped. Empty means the options were accepted.
    std::string problem;
};

Arguments Parse(int argc, char** argv)
{
    Arguments args;
    // Scanning starts at index 2, past the program name and the command, so argv must hold a
    // command already; Run makes sure of that.
    qotool::OptionScanner scanner(argc, argv, 2,
        { { "--res", qotool::Takes::kNextArgument }, { "--scripts", qotool::Takes::kNextArgument },
            { "--table", qotool::Takes::kNextArgument } });
    qotool::ScannedArg arg;
    while (scanner.Next(arg)) {
        using Kind = qotool::ScannedArg::Kind;
        if (arg.kind == Kind::kOperand) {
            args.positional.push_back(arg.text);
        } else if (arg.kind == Kind::kHelp) {
            args.help = true;
        } else if (arg.kind == Kind::kOption && arg.name != "--table" && !args.hasSchema) {
            // --res and --scripts fill the same slot, so only one may be given. With `--res a
            // --scripts b` the second finds hasSchema set, matches no branch above the last and is
            // reported as repeated.
            args.schema.from
                = arg.name == "--res" ? qotable::SchemaFrom::kRes : qotable::SchemaFrom::kScripts;
            args.schema.folder = arg.value;
            // An empty folder leaves the slot open, but problem is then set, so Run refuses the
            // command line whatever follows.
            args.hasSchema = !args.schema.folder.empty();
            if (!args.hasSchema && args.problem.empty())
                args.problem = arg.name + " needs a folder";
        } else if (arg.kind == Kind::kOption && arg.name == "--table" && !args.hasTable) {
            args.table = arg.value;
            args.hasTable = !args.table.empty();
            if (!args.hasTable && args.problem.empty())
                args.problem = "--table needs a name";
        } else if (args.problem.empty()) {
            // Also catches a second --table or a second schema option, because the branches above
            // accept each only while its flag is unset.
            args.problem = "unknown, repeated or incomplete option " + arg.text;
        }
    }
    return args;
}

int Run(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    const std::string command = argv[1];
    // Tested before Parse, since a help word is not one of the commands below and would end as
    // unknown.
    if (QoToolIsHelpCommand(command)) {
        std::fputs(kUsage, stdout);
        return qotool::kExitOk;
    }
    const Arguments args = Parse(argc, argv);
    // Help wins over a bad option: with both on the line, the usage goes to stdout and the status
    // is success.
    if (args.help) {
        std::fputs(kUsage, stdout);
        return qotool::kExitOk;
    }
    // Checked before the command name is matched, so an unknown command with a bad option is
    // reported for the option.
    if (!args.problem.empty())
        return Usage(command + ": " + args.problem);
    const std::vector<std::string>& p = args.positional;
    if (command == "build") {
        // The schema option may be missing, but the table name may not. The operands are taken by
        // position: the CSV first, then OUT.
        if (p.size() != 2 || !args.hasTable)
            return Usage("build: expected [--res DIR | --scripts DIR] --table NAME CSV OUT");
        return qotable::BuildCommand(args.schema, args.table, p[0], p[1]);
    }
    if (command == "dump") {
        // A schema source without a table name has nothing to select and is refused, while --table
        // alone is fine. Without --table the name passed on is empty; since Parse reports an empty
        // name as a problem, empty here can only mean the option was absent.
        if (p.size() != 1 || (args.hasSchema && !args.hasTable))
            return Usage("dump: expected FILE [[--res DIR | --scripts DIR] --table NAME]");
        return qotable::DumpCommand(args.schema, args.table, p[0]);
    }
    if (command == "check") {
        // Every operand is a file to check, so the whole list is passed on and at least one is
        // required.
        if (p.empty() || !args.hasTable)
            return Usage("check: expected FILE... [--res DIR | --scripts DIR] --table NAME");
        return qotable::CheckCommand(args.schema, args.table, p);
    }
    return Usage("unknown command " + command);
}

} // namespace

int main(int argc, char** argv)
{
    return QoToolMain("qotable", argc, argv, &Run);
}
