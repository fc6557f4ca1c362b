// qoget: one HTTP GET through the runtime's own service, so a studio sees
// how its patch server answers the requests and downloads a device makes.

#include "Fetch.h"
#include "GetOptions.h"
#include "ToolMain.h"

#include <cstdio>
#include <string>

namespace {

// Goes to standard output when help is asked for, and to QoToolUsage together with the problem
// when the arguments are bad. Option names, ranges and defaults are repeated here by hand, so a
// change to any of them has to be made in this text too.
const char kUsage[]
    = "usage: qoget URL [-o FILE] [--resume] [-H 'Name: value']... [--retry N] [--timeout-ms N]\n"
      "\n"
      "Sends one GET for URL (http://HOST[:PORT]/PATH; no https) through the runtime's\n"
      "HTTP service, with the exact request bytes a device sends, and reports\n"
      "\"qoget: status S, RESULT (CODE), N bytes\" on standard error.\n"
      "\n"
      "  -o FILE         download into FILE as the game does (FILE is replaced);\n"
      "                  without it the body goes to standard output\n"
      "  --resume        with -o: a FILE that exists is continued from its length\n"
      "                  (Range: bytes=LENGTH-, unless -H gives a Range); a 206\n"
      "                  appends, a 416 means FILE is complete, a 200 restarts it\n"
      "  -H 'Name: value'\n"
      "                  an extra request header (the first of a name counts)\n"
      "  --retry N       retries after a failed attempt, 0 to 255 (default 0)\n"
      "  --timeout-ms N  the connect wait, send deadline and receive idle limit\n"
      "                  (defaults 10000, 10000 and 40000)\n"
      "\n"
      "A download shows its progress: a bar on a terminal, plain lines otherwise.\n"
      "exit status: 0 the result ERR_SUCC with a 2xx status, or a 416 when --resume\n"
      "found FILE complete; 1 anything else; 2 bad arguments\n";

// Ends in one of three ways: the usage error, the help text, or the result of Fetch as the exit
// status.
int Run(int argc, char** argv)
{
    qoget::Options options;
    const std::string problem = qoget::ParseOptions(argc, argv, options);
    if (!problem.empty())
        return QoToolUsage("qoget", problem, kUsage);
    // Help also comes with an empty problem, and the options need not hold a usable URL then, so
    // it has to be handled before Fetch.
    if (options.help) {
        std::fputs(kUsage, stdout);
        return qotool::kExitOk;
    }
    return qoget::Fetch(options);
}

} // namespace

// Run is passed as a callback, and what QoToolMain returns becomes the exit status of the process.
int main(int argc, char** argv)
{
    return QoToolMain("qoget", argc, argv, &Run);
}
