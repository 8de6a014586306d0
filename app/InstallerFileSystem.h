// The file system that the upgrade transaction works on: the disk, or in a
// test build the disk with crash points (add_installer's CRASH_POINTS).
#pragma once

#include "FileSystem.h"

FileSystem& InstallerFileSystem();
