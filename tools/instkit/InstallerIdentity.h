// What a built installer says of itself besides its payload, for list and
// verify: its signature, its version resource, its icon and the setup
// program's arguments on an unattended run.
#pragma once

#include "InstallerImage.h"

#include <string>
#include <vector>

// Lines "signature: ...", "version: 3.2.1.0", "ProductName: ...", "icon:
// ...", "setup arguments on /s: ...": the signature always, the others when
// the installer carries them. Throws std::runtime_error naming path when
// one of them does not read.
std::vector<std::string> IdentityLines(const InstallerImage& installer, const std::string& path);
