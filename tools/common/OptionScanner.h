#pragma once
// The command-line scanner of the tools. It knows the shape of an argument
// (operand, option, option value, "--", help); what is repeated, missing or
// wrong is the tool's to say, in its own words.

#include <string>
#include <vector>

namespace qotool {

// Whether an option asks for the usage text.
bool IsHelpOption(const std::string& arg);

// How a declared option takes its value.
enum class Takes {
    kNothing, // a flag
    kNextArgument, // "--name VALUE"; the next argument is taken whatever it is
    kNextOrEquals, // "--name VALUE" or "--name=VALUE"
};

struct OptionSpec {
    const char* name;
    Takes takes;
};

struct ScannedArg {
    enum class Kind {
        kOperand, // text is the operand ("-" and everything after "--" included)
        kOption, // a declared option: name, and value when it takes one
        kHelp, // "--help" or "-h"
        kUnknown, // an undeclared option, or a flag given "=VALUE"
        kMissingValue, // a value option was the last argument
    };
    Kind kind = Kind::kOperand;
    std::string text; // the argument as given
    std::string name; // an option's name: text up to any '='
    std::string value; // kOption with a value
};

class OptionScanner {
public:
    // Scans argv[first] to argv[argc - 1] against the options a command accepts.
    OptionScanner(int argc, char** argv, int first, std::vector<OptionSpec> options);

    // The next argument; false when none is left.
    bool Next(ScannedArg& arg);

private:
    const OptionSpec* Find(const std::string& name) const;

    int m_argc;
    char** m_argv;
    int m_next;
    bool m_optionsEnded = false;
    std::vector<OptionSpec> m_options;
};

} // namespace qotool
