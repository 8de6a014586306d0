// The options and operands of one command, declared once and each bound to
// where its value goes: the parser, the option list of --help, the manual
// page and the shell completion all read that one declaration, so that an
// option is one line of its command.
//
// The conventions: options may stand anywhere before "--", which ends
// them; "--name VALUE" and "--name=VALUE" alike; an option given twice is
// refused unless it is declared repeatable; an unknown option is named;
// "-" alone is an operand. Every table also takes --help (-h), --quiet (-q)
// and --verbose (-v).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Thrown by Parse for --help: main prints the command's help and exits 0.
struct HelpRequested : std::runtime_error {
    explicit HelpRequested(const std::string& options) : std::runtime_error(options) {}
};

class OptionTable {
public:
    // Takes an option's value (empty for a flag); throws UsageError for a
    // value it refuses.
    using Taker = std::function<void(const std::string& value)>;

    // A flag: set when given.
    void Flag(const char* name, const char* help, bool& given);
    // A value taken as given: a path, a URL, a number's text.
    void Value(const char* name, const char* placeholder, const char* help, std::string& value);
    // A whole number of seconds from low to high, in decimal digits only;
    // given is set when the option is.
    void Seconds(const char* name, const char* help, unsigned low, unsigned high, unsigned& value, bool& given);
    // Text that people read (a version string): UTF-8 only, so that what
    // Windows shows is what was typed.
    void Text(const char* name, const char* placeholder, const char* help, std::string& value);
    // Any other option: a flag when placeholder is null; repeatable when asked.
    void Custom(const char* name, const char* placeholder, const char* help, Taker take, bool repeatable = false);
    // An option refused with the reason why (a password on the command line).
    void Refused(const char* name, const char* reason);

    // Operands in order: required ones, then optional ones, then at most one
    // list of at least `atLeast`.
    void Operand(const char* placeholder, std::string& value);
    void OptionalOperand(const char* placeholder, std::string& value);
    void Operands(const char* placeholder, std::vector<std::string>& values, size_t atLeast);
    // A list whose values are taken one by one, in their order among the
    // options.
    void Operands(const char* placeholder, Taker take, size_t atLeast);

    // Fills the bindings from the arguments after the command's name.
    // Throws UsageError naming the argument at fault, or HelpRequested.
    void Parse(const std::vector<std::string>& arguments) const;

    // One line for each declared option: "  --name VALUE   help"; the
    // common ones are in COMMON_OPTIONS_HELP.
    std::string Help() const;

private:
    struct Option {
        std::string name;
        const char* placeholder;   // null for a flag
        const char* help;
        Taker take;
        bool repeatable;
        const char* refusal;       // non-null: the option is refused with this reason
    };
    struct OperandSlot {
        const char* placeholder;
        std::function<void(const std::string&)> take;
        bool list;
        size_t atLeast;   // 1 for a required operand, 0 for an optional one
    };
    std::vector<Option> options;
    std::vector<OperandSlot> operands;

    const Option* Find(const std::string& name) const;
};

// The options every command takes, for --help and the completion.
extern const char COMMON_OPTIONS_HELP[];
