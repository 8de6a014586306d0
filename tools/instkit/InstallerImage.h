// A built installer seen from the host: the stub's image with the payload
// as DataFile resources (payload/Resource.h), read and written as Windows
// reads them, with no Windows API.
#pragma once

#include "ResourceDirectory.h"
#include "WholeFile.h"

#include <string>

struct InstallerImage {
    Bytes bytes;                        // the whole file
    PeLayout layout;
    std::vector<Resource> resources;    // pointing into bytes

    // The DataFile resource of that id, or null when the installer lacks it.
    const Resource* Part(int id) const;
};

// The type of the payload resources, as the resource compiler stores the
// name "DataFile" and as FindResource looks it up: in upper case.
ResourceKey DataFileType();

// Reads a PE32 image and its resources. Throws std::runtime_error naming
// the file when it cannot be read, is not a PE32 image or its resource
// directory does not hold together.
InstallerImage ReadInstallerImage(const std::string& path);
// The same for bytes already read from path.
InstallerImage ParseInstallerImage(Bytes bytes, const std::string& path);

// Throws std::runtime_error naming the file when resource 132 is there but
// is not 8 bytes long, or its values differ from the CRC-32 of resource 130
// or 131 (a missing one counts as empty).
void CheckPayloadValues(const InstallerImage& installer, const std::string& path);

// The payload parts that instkit build writes; a null part is left out.
struct InstallerParts {
    const Bytes* brandingBlock;           // resource 129
    const std::string* setupArchive;      // 130: the archive file's path
    const std::string* productArchive;    // 131
    const std::string* setupArguments;    // 133: the text itself
    // Resources that take the place of all of the stub's resources of
    // their types (the version, the icons), in the stub's language.
    std::vector<Resource> identity;
    const Bytes* healthSettle = nullptr;  // 134: the new server's settle time
};

// The content of the stub's image with its DataFile resources replaced by
// the parts and
// the check values (132) of the two archives (a missing one counts as
// empty, as the installer reckons it), and with the identity resources.
// The stub's other resources stay; the new ones take the language of the
// stub's first resource. The archives are read in chunks, never whole;
// their paths must outlive the content. Throws std::runtime_error naming
// stubPath or an archive.
FileContent BuildInstallerImage(const Bytes& stub, const std::string& stubPath, const InstallerParts& parts);
