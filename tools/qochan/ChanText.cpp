/*
 * Converts between the tool's text lines and payload bytes. ParseCommand turns a typed line into a
 * Command, with DecodeHex supplying the bytes for hex input; ReadLine goes the other way and shows
 * a payload as hex and text.
 */
#include "ChanText.h"

#include "QoBytes.h"

namespace qochan {

namespace {

// Blanks may stand between pairs but not inside one: "41 42" gives "AB", while "4 1" is refused.
// Empty text succeeds with no bytes.
bool DecodeHex(const std::string& text, std::string& bytes, std::string& problem)
{
    bytes.clear();
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
            continue;
        }
        const int high = QoHexDigit(text[at]);
        // An odd last digit has no partner and gets -1, so it fails like a bad digit.
        const int low = at + 1 < text.size() ? QoHexDigit(text[at + 1]) : -1;
        if (high < 0 || low < 0) {
            problem = "sendhex takes pairs of hex digits, got '" + text.substr(at, 2) + "'";
            return false;
        }
        bytes.push_back(static_cast<char>(high * 16 + low));
        at += 2;
    }
    return true;
}

} // namespace

Command ParseCommand(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Only the first space separates, so "send  hi" keeps the second one and sends " hi".
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    Command command;
    if (word == "send") {
        command.kind = Command::Kind::kSend;
        command.payload = rest;
    } else if (word == "sendhex") {
        command.kind
            = DecodeHex(rest, command.payload, command.problem) ? Command::Kind::kSend : Command::Kind::kBad;
    } else if (word == "close" && rest.empty()) {
        command.kind = Command::Kind::kClose;
    } else {
        command.problem = "unknown command '" + line + "' (send TEXT, sendhex HEX or close)";
    }
    return command;
}

std::string ReadLine(const std::string& payload)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    std::string text;
    hex.reserve(payload.size() * 2);
    text.reserve(payload.size());
    for (char c : payload) {
        const unsigned char byte = static_cast<unsigned char>(c);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 15]);
        // Control and non-ASCII bytes become '.', so a newline in the payload cannot break the
        // output line.
        text.push_back(byte >= 0x20 && byte < 0x7F ? c : '.');
    }
    return "read " + hex + " \"" + text + "\"";
}

} // namespace qochan
