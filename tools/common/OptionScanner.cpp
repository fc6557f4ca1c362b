/*
 * Splits a command line into operands, declared options and help requests, one per call of Next.
 * Next moves m_next forward, by two when an option takes the following argument, and looks names
 * up with Find.
 */
#include "OptionScanner.h"

#include <utility>

namespace qotool {

bool IsHelpOption(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

OptionScanner::OptionScanner(int argc, char** argv, int first, std::vector<OptionSpec> options)
    : m_argc(argc)
    , m_argv(argv)
    , m_next(first)
    , m_options(std::move(options))
{
}

const OptionSpec* OptionScanner::Find(const std::string& name) const
{
    for (const OptionSpec& option : m_options) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

bool OptionScanner::Next(ScannedArg& arg)
{
    if (m_next >= m_argc)
        return false;
    arg = ScannedArg();
    arg.text = m_argv[m_next++];
    // A lone "-" names standard input; nothing after "--" is an option.
    if (m_optionsEnded || arg.text.size() < 2 || arg.text[0] != '-') {
        arg.kind = ScannedArg::Kind::kOperand;
        return true;
    }
    if (arg.text == "--") {
        m_optionsEnded = true;
        // Recurses once at most: with m_optionsEnded set, the next argument is an operand, or none
        // is left and the answer is false.
        return Next(arg);
    }
    if (IsHelpOption(arg.text)) {
        arg.kind = ScannedArg::Kind::kHelp;
        return true;
    }
    const size_t equals = arg.text.find('=');
    // Without a '=' the position is npos, and substr then returns the whole text.
    arg.name = arg.text.substr(0, equals);
    const OptionSpec* option = Find(arg.name);
    // Stands for an undeclared name and also for "=VALUE" on an option that does not take that
    // form.
    arg.kind = ScannedArg::Kind::kUnknown;
    if (!option)
        return true;
    if (equals != std::string::npos) {
        if (option->takes == Takes::kNextOrEquals) {
            arg.kind = ScannedArg::Kind::kOption;
            arg.value = arg.text.substr(equals + 1);
        }
        return true;
    }
    if (option->takes == Takes::kNothing) {
        arg.kind = ScannedArg::Kind::kOption;
    } else if (m_next < m_argc) {
        arg.kind = ScannedArg::Kind::kOption;
        arg.value = m_argv[m_next++];
    } else {
        arg.kind = ScannedArg::Kind::kMissingValue;
    }
    return true;
}

} // namespace qotool
