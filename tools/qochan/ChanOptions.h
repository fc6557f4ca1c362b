#pragma once
// qochan's command line: the game server's address, checked before anything
// is connected.

#include <cstdint>
#include <string>

namespace qochan {

struct Options {
    std::string host; // a name or a dotted IPv4 address
    uint16_t port = 0;
    bool help = false;
};

// Splits "HOST:PORT". False with `problem` set for any other shape: no port,
// a port outside 1..65535, or a byte that cannot stand in a host name.
bool SplitAddress(const std::string& text, std::string& host, uint16_t& port, std::string& problem);

// Fills `options` from argv[1] on; the first problem found, empty when the
// command line is usable (or asks for help).
std::string ParseOptions(int argc, char** argv, Options& options);

} // namespace qochan
