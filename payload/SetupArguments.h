// The arguments that the installer gives the setup program on an
// unattended run (/s), carried as data resource 133 when the build
// recorded them: printable ASCII, no line breaks or other control
// characters, at most SETUP_ARGUMENTS_MAX bytes (Windows 95 takes command
// lines of about 1,000 characters), and not empty.
#pragma once

#include <stddef.h>

enum { SETUP_ARGUMENTS_RESOURCE = 133, SETUP_ARGUMENTS_MAX = 900 };

bool AreSetupArguments(const unsigned char* data, size_t size);
