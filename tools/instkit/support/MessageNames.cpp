#include "MessageNames.h"

#include <map>

namespace {

std::map<std::string, std::string>& Names()
{
    static std::map<std::string, std::string> names;
    return names;
}

}

void ShowInMessagesAs(const std::string& path, const std::string& shownName) { Names()[path] = shownName; }

void ForgetMessageName(const std::string& path) { Names().erase(path); }

std::string WithShownNames(const std::string& text)
{
    std::string result = text;
    for (const auto& name : Names())
        for (size_t at = 0; (at = result.find(name.first, at)) != std::string::npos; at += name.second.size())
            result.replace(at, name.first.size(), name.second);
    return result;
}
