// Rewriting the resource section of a PE image in place of the linker.
#pragma once

#include "ResourceDirectory.h"

// A copy of image whose resource section holds exactly the given
// resources. The section must be the image's last one, start with the
// directory and end the file; it takes the new size, and with it the
// section table entry, the image size, the size of initialised data, the
// resource entry of the data directory and the header checksum. Nothing
// else moves. Throws PeFault when the image cannot be rewritten so.
Bytes ReplaceResources(const Bytes& image, const std::vector<Resource>& resources);
