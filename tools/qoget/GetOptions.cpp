/*
 * Turns the command line into an Options value that Fetch can use without further checks of its
 * syntax. ParseOptions walks the arguments, hands header texts to ParseHeader and numbers to
 * ParseDecimal, and finally gives the single URL to SplitUrl. Problems travel as text, with an
 * empty string for success, and the first one found is the one reported. Text bound for the
 * request is checked for control characters, so that one argument cannot become several lines.
 */
#include "GetOptions.h"

#include "OptionScanner.h"

#include <cctype>
#include <cstring>

namespace qoget {

namespace {

// `prefix` must be in lower case, because SameName folds only its first argument.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t size = std::strlen(prefix);
    return text.size() >= size && SameName(text.substr(0, size), prefix);
}

// Bytes that would end or split the request line or a header line.
bool HasLineBreaker(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

bool IsHostByte(unsigned char c)
{
    return std::isalnum(c) || c == '.' || c == '-' || c == '_';
}

// Decimal digits only, at most `max`; false for anything else.
bool ParseDecimal(const std::string& text, uint32_t max, uint32_t& value)
{
    // Ten digits are enough for any 32-bit value and cannot overflow the 64-bit sum. The limit
    // counts characters, so 80 written with nine leading zeros is refused.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t number = 0;
    for (unsigned char c : text) {
        if (!std::isdigit(c))
            return false;
        number = number * 10 + (c - '0');
    }
    if (number > max)
        return false;
    // Written only on success; after a failure the caller's value is unchanged.
    value = static_cast<uint32_t>(number);
    return true;
}

// A header name is an HTTP token: no blank, no separator, no control byte.
bool IsToken(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name) {
        // The first test also keeps a zero byte away from strchr, which would find it as the end
        // of the list and count it as a separator.
        if (c <= 0x20 || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    }
    return true;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    // Text of nothing but blanks becomes empty. Past this point some other character exists, so
    // find_last_not_of cannot come back empty-handed.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits "Name: value" into `header` and returns the problem, or an empty string. `header` may be
// filled in even when a problem is returned, so the caller must look at the result before keeping
// it.
std::string ParseHeader(const std::string& text, Header& header)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return "-H expects 'Name: value', got '" + text + "'";
    header.name = text.substr(0, colon);
    header.value = Trim(text.substr(colon + 1));
    // The name is not trimmed, so "Accept : x" is refused for the blank before its colon.
    if (!IsToken(header.name))
        return "-H: '" + header.name + "' is not a header name";
    // Runs after trimming: tabs around the value are gone by now, while one inside it is refused.
    if (HasLineBreaker(header.value))
        return "-H " + header.name + ": the value holds a control character";
    // The runtime writes both lines itself; a second copy makes the request
    // malformed.
    if (SameName(header.name, "host") || SameName(header.name, "content-length"))
        return "-H " + header.name + ": the runtime writes this header itself";
    return std::string();
}

} // namespace

// Compares without regard to case by folding `name` alone, so `lower` has to be in lower case
// already. Equal lengths are established first, which keeps lower[i] within the text.
bool SameName(const std::string& name, const char* lower)
{
    if (name.size() != std::strlen(lower))
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != lower[i])
            return false;
    }
    return true;
}

bool SplitUrl(const std::string& text, Url& url, std::string& problem)
{
    if (StartsWithNoCase(text, "https://")) {
        problem = "https is not supported: the runtime speaks plain HTTP";
        return false;
    }
    if (!StartsWithNoCase(text, "http://")) {
        problem = "expected a URL http://HOST[:PORT]/PATH, got '" + text + "'";
        return false;
    }
    const std::string rest = text.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) {
        problem = "the URL has no path (the root is http://HOST/)";
        return false;
    }
    const std::string authority = rest.substr(0, slash);
    const size_t colon = authority.find(':');
    // Without a colon, substr runs to the end and the whole authority is the host.
    url.host = authority.substr(0, colon);
    if (url.host.empty()) {
        problem = "the URL has no host";
        return false;
    }
    // Brackets and '@' are not host bytes, so an IPv6 literal such as [::1] and a user name before
    // the host are refused.
    for (unsigned char c : url.host) {
        if (!IsHostByte(c)) {
            problem = "'" + url.host + "' is not a host name or IPv4 address";
            return false;
        }
    }
    url.port = 80;
    if (colon != std::string::npos) {
        uint32_t port = 0;
        // An empty port, as in "h:", fails in ParseDecimal; 0 passes there and needs its own test.
        if (!ParseDecimal(authority.substr(colon + 1), 65535, port) || port == 0) {
            problem = "the port must be a number from 1 to 65535";
            return false;
        }
        url.port = static_cast<uint16_t>(port);
    }
    // A fragment belongs to the reader of the page and is never sent.
    url.action = rest.substr(slash, rest.find('#', slash) - slash);
    if (HasLineBreaker(url.action) || url.action.find(' ') != std::string::npos) {
        problem = "the path holds a blank or a control character (write it as %XX)";
        return false;
    }
    return true;
}

// Returns the first problem, or an empty string when `options` is ready for use. Values are stored
// even when they were refused, so `options` must not be used after a problem.
std::string ParseOptions(int argc, char** argv, Options& options)
{
    qotool::OptionScanner scanner(argc, argv, 1,
        { { "-o", qotool::Takes::kNextArgument }, { "--resume", qotool::Takes::kNothing },
            { "-H", qotool::Takes::kNextArgument }, { "--retry", qotool::Takes::kNextOrEquals },
            { "--timeout-ms", qotool::Takes::kNextOrEquals } });
    std::vector<std::string> urls;
    // Needed because 0 is a valid retry count and cannot show whether the option was seen.
    bool hasRetry = false;
    std::string problem;
    // An empty text leaves `problem` empty, which lets the -H branch pass on its result without
    // testing it first.
    const auto note = [&problem](const std::string& text) {
        if (problem.empty())
            problem = text;
    };
    qotool::ScannedArg arg;
    while (scanner.Next(arg)) {
        using Kind = qotool::ScannedArg::Kind;
        if (arg.kind == Kind::kOperand) {
            urls.push_back(arg.text);
        } else if (arg.kind == Kind::kHelp) {
            options.help = true;
        } else if (arg.kind == Kind::kUnknown) {
            note("unknown option " + arg.text);
        } else if (arg.kind == Kind::kMissingValue) {
            note(arg.name + " needs a value");
        } else if (arg.name == "-H") {
            Header header;
            const std::string wrong = ParseHeader(arg.value, header);
            if (wrong.empty())
                options.headers.push_back(header);
            note(wrong);
        } else if (arg.name == "--resume") {
            options.resume = true;
        } else if (arg.name == "-o") {
            if (options.hasOutput)
                note("-o given twice");
            else if (arg.value.empty())
                note("-o needs a file name");
            // Set even after a problem, so that a repeated -o is still noticed.
            options.hasOutput = true;
            options.output = arg.value;
        } else if (arg.name == "--retry") {
            // Stays 0 if the value is refused; the limit of 255 makes the later cast to uint8_t
            // exact.
            uint32_t retry = 0;
            if (hasRetry)
                note("--retry given twice");
            else if (!ParseDecimal(arg.value, 255, retry))
                note("--retry takes a number from 0 to 255");
            hasRetry = true;
            options.retry = static_cast<uint8_t>(retry);
        } else {
            uint32_t ms = 0;
            if (options.hasTimeout)
                note("--timeout-ms given twice");
            else if (!ParseDecimal(arg.value, 0x7FFFFFFF, ms) || ms == 0)
                note("--timeout-ms takes a number of milliseconds from 1 to 2147483647");
            options.hasTimeout = true;
            options.timeoutMs = ms;
        }
    }
    // A help request ends the checks here, so it works without a URL. A problem noted earlier is
    // still returned with it, and the caller decides which of them counts.
    if (options.help || !problem.empty())
        return problem;
    // Checks across arguments wait until the scan is over, since the URL and the options may come
    // in any order.
    if (urls.size() != 1)
        return urls.empty() ? "no URL given" : "expected one URL";
    if (options.resume && !options.hasOutput)
        return "--resume needs -o FILE";
    std::string wrongUrl;
    if (!SplitUrl(urls[0], options.url, wrongUrl))
        return wrongUrl;
    return std::string();
}

} // namespace qoget
