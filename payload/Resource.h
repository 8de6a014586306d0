// The installer's data resources of type "DataFile": 129 the branding
// block, 130 the setup archive, 131 the product archive, 132 the check
// values of 130 and 131 (PayloadCheck.h), 133 the setup program's
// arguments on an unattended run (SetupArguments.h), 134 the seconds a new server must keep running
// before an upgrade commits (4 bytes, little-endian; without it, 10).
#pragma once

#include "File.h"
#include "String.h"

enum { BRANDING_RESOURCE = 129, SETUP_ARCHIVE_RESOURCE = 130, PRODUCT_ARCHIVE_RESOURCE = 131,
       PAYLOAD_CHECK_RESOURCE = 132, HEALTH_SETTLE_RESOURCE = 134 };

// Writes the resource to a new file at path, replacing any file of that
// name: the whole resource, or for the branding block only the branding
// file it carries. Zero, and no file, when the resource is missing, the
// block is unfilled or states a length past its end, or the file cannot be
// created or written; in that last case alone error (when given) receives
// the system's error code, else 0. Shows no message.
int WritePayloadResource(int id, const char* path, FileError* error = 0);

// Compares the archives (130, 131) with the check values of resource 132:
// 0 when they match, or when the installer carries no resource 132 (one
// made by hand); else the id of the first that does not match, or 132
// itself when it is not PAYLOAD_CHECK_SIZE bytes. An archive the installer
// does not carry is not compared.
int FindDamagedPayloadResource();

enum PayloadTextResult { PAYLOAD_TEXT_READ, PAYLOAD_TEXT_NOT_CARRIED, PAYLOAD_TEXT_INVALID };

// Reads the setup program's unattended arguments (resource 133) into
// arguments; it is left untouched unless they are read. INVALID when the
// resource breaks the rule of SetupArguments.h.
PayloadTextResult ReadSetupArguments(CString& arguments);
