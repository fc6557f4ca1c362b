#pragma once
// What qochan reads and prints: the command lines of standard input and the
// event lines of standard output. No network here.

#include <string>

namespace qochan {

struct Command {
    enum class Kind {
        kSend, // payload: the bytes to frame and send
        kClose, // disconnect and end
        kBad, // problem: why the line was not understood
    };
    Kind kind = Kind::kBad;
    std::string payload;
    std::string problem;
};

// One line of standard input without its '\n' (a trailing '\r' is dropped
// too, so files written on another system read the same): "send TEXT" (TEXT
// is everything after the first blank, sent as it stands, and may be empty),
// "sendhex HEX" (pairs of hex digits, blanks between pairs allowed) or
// "close".
Command ParseCommand(std::string line);

// "read HEX \"TEXT\"": the payload's bytes in lower-case hex, then the payload
// as text with every byte outside printable ASCII shown as '.'.
std::string ReadLine(const std::string& payload);

} // namespace qochan
