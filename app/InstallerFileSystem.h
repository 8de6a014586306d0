// The file system that the upgrade transaction works on: the disk, or in a
// test build the disk with crash points (the stub that add_installer_stub
// links with InstallerFileSystemCrashPoints.cpp).
#pragma once

#include "FileSystem.h"

FileSystem& InstallerFileSystem();
