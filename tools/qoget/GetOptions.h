#pragma once
// qoget's command line: the URL split the way the runtime's requests carry it
// (host, port, request target) and the options, checked before anything is
// sent.

#include <cstdint>
#include <string>
#include <vector>

namespace qoget {

struct Url {
    std::string host; // a name or a dotted IPv4 address
    uint16_t port = 80;
    std::string action; // the request target: path and query, starting with '/'
};

// Splits "http://HOST[:PORT]/PATH". False with `problem` set for any other
// shape: another scheme (https included), a port outside 1..65535, no path,
// or a byte that cannot stand in a request line.
bool SplitUrl(const std::string& text, Url& url, std::string& problem);

struct Header {
    std::string name;
    std::string value;
};

struct Options {
    Url url;
    bool hasOutput = false;
    std::string output; // -o FILE
    bool resume = false;
    std::vector<Header> headers; // -H, in the order given
    uint8_t retry = 0;
    bool hasTimeout = false;
    uint32_t timeoutMs = 0;
    bool help = false;
};

// Fills `options` from argv[1] on; the first problem found, empty when the
// command line is usable (or asks for help).
std::string ParseOptions(int argc, char** argv, Options& options);

// Whether `name` equals `lower` ignoring ASCII case.
bool SameName(const std::string& name, const char* lower);

} // namespace qoget
