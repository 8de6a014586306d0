// Rewriting the resource section of a PE image in place of the linker.
#pragma once

#include "ResourceDirectory.h"

// A copy of image whose resource section holds exactly the given
// resources. The section must be the image's last one and start with the
// directory; bytes after it (an overlay) follow it to its new end. The
// image must be unsigned (WithoutSignature). The section takes the new size, and with it the
// section table entry, the image size, the size of initialised data, the
// resource entry of the data directory and the header checksum. Nothing
// else changes. Throws PeFault when the image cannot be rewritten so.
Bytes ReplaceResources(const Bytes& image, const std::vector<Resource>& resources);
