// Names that the reader's messages show in place of temporary files: an
// installer's archive is read from a temporary copy, but a message about it
// names the installer and the part.
#pragma once

#include <string>

void ShowInMessagesAs(const std::string& path, const std::string& shownName);
void ForgetMessageName(const std::string& path);
// The text with every registered path replaced by its shown name.
std::string WithShownNames(const std::string& text);
