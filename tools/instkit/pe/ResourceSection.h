// Rewriting the resource section of a PE image in place of the linker.
#pragma once

#include "ResourceDirectory.h"
#include "WholeFile.h"

// A copy of image whose resource section holds exactly the given
// resources. The section must be the image's last one, or followed by the
// base relocations' section alone, which moves to follow its new end, and
// start with the directory; bytes after them (an overlay) follow too. The
// image must be unsigned (WithoutSignature). The section takes the new size, and with it the
// section table entry, the image size, the size of initialised data, the
// resource entry of the data directory and the header checksum. Nothing
// else changes. Throws PeFault when the image cannot be rewritten so.
Bytes ReplaceResources(const Bytes& image, const std::vector<Resource>& resources);

// The same image as content to write piece by piece: the resources whose
// data comes from a file (Resource::file) are read from it in chunks, once
// to reckon the header checksum and once as the image is written, never
// whole. Throws PeFault as ReplaceResources; the content throws
// std::runtime_error naming a file that cannot be read whole.
FileContent ReplaceResourcesStreamed(const Bytes& image, const std::vector<Resource>& resources);
