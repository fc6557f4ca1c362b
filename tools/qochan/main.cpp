// qochan: a line-by-line conversation with a game server through the
// runtime's own message channel and network thread, so a server developer
// sees exactly what the game sees.

#include "ChanOptions.h"
#include "ChanSession.h"
#include "ToolMain.h"

#include <cstdio>
#include <string>

namespace {

// Run prints this on standard output for a help request and hands it to QoToolUsage along with a
// problem. The frame it describes, worked for a 5-byte payload: 4 marker bytes, a size field of 9
// (5 + 4, so it counts the hash but not itself), 5 payload bytes and 4 hash bytes, 17 bytes in
// all.
const char kUsage[] = "usage: qochan HOST:PORT\n"
                      "\n"
                      "Connects to the game server at HOST:PORT (a name or an IPv4 address) the way\n"
                      "the game does and, once the connect has its outcome, reads commands from\n"
                      "standard input, one a line:\n"
                      "  send TEXT      sends TEXT (everything after the blank, maybe empty) as one\n"
                      "                 message\n"
                      "  sendhex HEX    sends the bytes HEX spells (pairs of hex digits, blanks\n"
                      "                 between pairs allowed)\n"
                      "  close          disconnects and ends\n"
                      "and writes one line per event to standard output:\n"
                      "  connect ok | connect failed\n"
                      "  read HEX \"TEXT\"\n"
                      "                 a message, in hex and as text (\'.\' for a byte outside\n"
                      "                 printable ASCII)\n"
                      "  dropped REASON a unit that failed the channel's checks, REASON being the\n"
                      "                 check that dropped it; the connection stays open\n"
                      "  closed         the server closed the connection\n"
                      "Each message travels in the channel's frame: FF FF FF FF, the size N + 4\n"
                      "(32-bit big-endian), the N payload bytes, BPHash(payload) (32-bit big-endian).\n"
                      "\n"
                      "The end of standard input disconnects at once, like close.\n"
                      "\n"
                      "exit status: 0 standard input ended, close was given or the server closed;\n"
                      "1 the connect could not be started or failed; 2 bad arguments\n";

// The return value is the tool's exit status. The session is started last, so a refused command
// line or a help request never reaches RunSession.
int Run(int argc, char** argv)
{
    qochan::Options options;
    // An empty string means the arguments were accepted; the parsed values come back through
    // `options`.
    const std::string problem = qochan::ParseOptions(argc, argv, options);
    // The problem is tested before the help flag, so when ParseOptions answers with one, the flag
    // is not looked at.
    if (!problem.empty())
        return QoToolUsage("qochan", problem, kUsage);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return qotool::kExitOk;
    }
    // The session's own result becomes the exit status unchanged.
    return qochan::RunSession(options);
}

} // namespace

int main(int argc, char** argv)
{
    return QoToolMain("qochan", argc, argv, &Run);
}
