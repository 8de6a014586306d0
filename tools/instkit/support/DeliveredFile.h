// The Windows files delivered with instkit (the stub Installer.exe, the MSI
// custom action RunInstaller.dll): beside instkit in a build folder, or in
// ../lib/instkit/ where the package installs them (/usr/bin/instkit,
// /usr/lib/instkit/NAME).
#pragma once

#include <string>

std::string DeliveredFile(const std::string& name);
