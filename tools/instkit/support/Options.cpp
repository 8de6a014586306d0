#include "Options.h"

#include "Command.h"
#include "Utf8Text.h"
#include "Verbosity.h"

#include <cstdio>

const char COMMON_OPTIONS_HELP[] =
    "  -h, --help                 show this help and exit\n"
    "  -q, --quiet                print nothing but faults: no progress, no confirmation\n"
    "  -v, --verbose              note each step on standard error\n"
    "  --                         end the options: what follows is an operand, even when it starts with -\n";

namespace {

// A byte as a message shows it: 0xE9.
std::string Hex(unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// The built-in options: true when the argument was one of them.
bool TakeCommonOption(const std::string& argument, const OptionTable& table)
{
    if (argument == "--help" || argument == "-h")
        throw HelpRequested(table.Help());
    if (argument == "--quiet" || argument == "-q")
        SetVerbosity(Verbosity::QUIET);
    else if (argument == "--verbose" || argument == "-v")
        SetVerbosity(Verbosity::VERBOSE);
    else
        return false;
    return true;
}

}

void OptionTable::Flag(const char* name, const char* help, bool& given)
{
    Custom(name, nullptr, help, [&given](const std::string&) { given = true; });
}

void OptionTable::Value(const char* name, const char* placeholder, const char* help, std::string& value)
{
    Custom(name, placeholder, help, [&value](const std::string& given) { value = given; });
}

void OptionTable::Seconds(const char* name, const char* help, unsigned low, unsigned high, unsigned& value,
                          bool& given)
{
    std::string option = name;
    Custom(name, "SECONDS", help, [=, &value, &given](const std::string& text) {
        bool digits = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
        unsigned long seconds = digits ? std::stoul(text) : 0;
        if (!digits || seconds < low || seconds > high)
            throw UsageError(option + " takes a number of seconds from " + std::to_string(low) + " to " +
                             std::to_string(high) + ", not '" + text + "'");
        value = (unsigned)seconds;
        given = true;
    });
}

void OptionTable::Text(const char* name, const char* placeholder, const char* help, std::string& value)
{
    std::string option = name;
    Custom(name, placeholder, help, [&value, option](const std::string& given) {
        size_t bad = FirstNonUtf8Byte(given);
        if (bad != std::string::npos)
            throw UsageError(option + " takes UTF-8 text; byte " + std::to_string(bad + 1) + " of its value is " +
                             Hex((unsigned char)given[bad]) + ", which is not UTF-8 there (Latin-1 or a code page?)");
        value = given;
    });
}

void OptionTable::Custom(const char* name, const char* placeholder, const char* help, Taker take, bool repeatable)
{
    options.push_back(Option{name, placeholder, help, std::move(take), repeatable, nullptr});
}

void OptionTable::Refused(const char* name, const char* reason)
{
    options.push_back(Option{name, nullptr, nullptr, nullptr, false, reason});
}

void OptionTable::Operand(const char* placeholder, std::string& value)
{
    operands.push_back(OperandSlot{placeholder, [&value](const std::string& given) { value = given; }, false, 1});
}

void OptionTable::OptionalOperand(const char* placeholder, std::string& value)
{
    operands.push_back(OperandSlot{placeholder, [&value](const std::string& given) { value = given; }, false, 0});
}

void OptionTable::Operands(const char* placeholder, std::vector<std::string>& values, size_t atLeast)
{
    Operands(placeholder, [&values](const std::string& given) { values.push_back(given); }, atLeast);
}

void OptionTable::Operands(const char* placeholder, Taker take, size_t atLeast)
{
    operands.push_back(OperandSlot{placeholder, std::move(take), true, atLeast});
}

const OptionTable::Option* OptionTable::Find(const std::string& name) const
{
    for (const Option& option : options)
        if (option.name == name)
            return &option;
    return nullptr;
}

void OptionTable::Parse(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> given;   // the names of the options seen
    // Operands go to their slots as they come, so that a list keeps its
    // order among the options (branding write's pairs and --from files).
    size_t slot = 0, inSlot = 0;
    auto takeOperand = [&](const std::string& value) {
        if (slot < operands.size() && !operands[slot].list && inSlot == 1)
            ++slot, inSlot = 0;
        if (slot == operands.size())
            throw UsageError("'" + value + "' is one operand too many");
        operands[slot].take(value);
        ++inSlot;
    };
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            takeOperand(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (TakeCommonOption(argument, *this))
            continue;
        size_t equals = argument.compare(0, 2, "--") == 0 ? argument.find('=') : std::string::npos;
        std::string name = argument.substr(0, equals);
        const Option* option = Find(name);
        if (!option)
            throw UsageError("unknown option '" + name + "'");
        if (option->refusal)
            throw UsageError(option->refusal);
        if (!option->repeatable) {
            for (const std::string& seen : given)
                if (seen == name)
                    throw UsageError(name + " is given twice");
            given.push_back(name);
        }
        std::string value;
        if (!option->placeholder) {
            if (equals != std::string::npos)
                throw UsageError(name + " takes no value");
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else {
            if (i + 1 == arguments.size())
                throw UsageError(name + " needs a value: " + name + " " + option->placeholder);
            value = arguments[++i];
        }
        option->take(value);
    }
    // The first slot not filled, if it must be.
    for (; slot < operands.size(); ++slot, inSlot = 0) {
        const OperandSlot& missing = operands[slot];
        if (inSlot < missing.atLeast)
            throw UsageError(std::string(missing.placeholder) + " is missing" +
                             (missing.atLeast > 1 ? " (at least " + std::to_string(missing.atLeast) + ")" : ""));
    }
}

std::string OptionTable::Help() const
{
    std::string help;
    for (const Option& option : options) {
        if (option.refusal)
            continue;
        std::string left = "  " + option.name + (option.placeholder ? std::string(" ") + option.placeholder : "");
        help += left + std::string(left.size() < 29 ? 29 - left.size() : 1, ' ') + option.help + "\n";
    }
    return help;
}
