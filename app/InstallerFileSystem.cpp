#include "InstallerFileSystem.h"

namespace {

DiskFileSystem disk;

}

FileSystem& InstallerFileSystem() { return disk; }
