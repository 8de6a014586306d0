// What a built installer says of itself besides its payload, for list and
// verify: its signature, its version resource and its icon.
#pragma once

#include "InstallerImage.h"

#include <string>
#include <vector>

// Lines "signature: ...", "version: 3.2.1.0", "ProductName: ...", "icon:
// ...": the signature always, the others when the installer carries them.
// Throws std::runtime_error naming path when the signature does not read.
std::vector<std::string> IdentityLines(const InstallerImage& installer, const std::string& path);
