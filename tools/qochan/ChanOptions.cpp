/*
 * Reads one server address from the command line and reports problems as text. ParseOptions scans
 * every argument before judging the result, then hands the single operand to SplitAddress. An
 * empty answer can also mean help, so `options.help` must be tested before the address is used.
 */
#include "ChanOptions.h"

#include "OptionScanner.h"

#include <cctype>
#include <vector>

namespace qochan {

namespace {

// Takes an unsigned char because isalnum is undefined for negative values.
bool IsHostByte(unsigned char c)
{
    return std::isalnum(c) || c == '.' || c == '-' || c == '_';
}

} // namespace

bool SplitAddress(const std::string& text, std::string& host, uint16_t& port, std::string& problem)
{
    // Splits at the last colon, so "a:b:80" yields the host "a:b", which the byte check then
    // refuses.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        problem = "expected HOST:PORT, got '" + text + "'";
        return false;
    }
    host = text.substr(0, colon);
    if (host.empty()) {
        problem = "the address has no host";
        return false;
    }
    for (unsigned char c : host) {
        if (!IsHostByte(c)) {
            problem = "'" + host + "' is not a host name or IPv4 address";
            return false;
        }
    }
    const std::string digits = text.substr(colon + 1);
    uint32_t number = 0;
    // Five digits reach at most 99999, which fits `number` and leaves the range test to decide.
    // Longer or non-digit text may wrap it, but `ok` is already false.
    bool ok = !digits.empty() && digits.size() <= 5;
    for (unsigned char c : digits) {
        ok = ok && std::isdigit(c);
        number = number * 10 + (c - '0');
    }
    if (!ok || number == 0 || number > 65535) {
        problem = "the port must be a number from 1 to 65535";
        return false;
    }
    port = static_cast<uint16_t>(number);
    return true;
}

std::string ParseOptions(int argc, char** argv, Options& options)
{
    qotool::OptionScanner scanner(argc, argv, 1, {});
    std::vector<std::string> addresses;
    std::string problem;
    qotool::ScannedArg arg;
    while (scanner.Next(arg)) {
        using Kind = qotool::ScannedArg::Kind;
        if (arg.kind == Kind::kOperand)
            addresses.push_back(arg.text);
        else if (arg.kind == Kind::kHelp)
            options.help = true;
        else if (problem.empty())
            problem = "unknown option " + arg.text;
    }
    // Help skips the address count, but an unknown option beside it is still reported.
    if (options.help || !problem.empty())
        return problem;
    if (addresses.size() != 1)
        return addresses.empty() ? "no address given" : "expected one address";
    if (!SplitAddress(addresses[0], options.host, options.port, problem))
        return problem;
    return std::string();
}

} // namespace qochan
