// The string table: every text the installer can show, by id. The resource
// script builds its STRINGTABLE from this list and host builds look texts up
// in it, so the two can never differ.
#pragma once

#define INSTALLER_TEXTS(TEXT) \
    TEXT(1, IDS_FILES_IN_USE, "Access denied to file(s) %s.  Please the ensure the file(s) are not in use") \
    TEXT(2, IDS_LAUNCH_FAILED, "Error launching command: %s %s") \
    TEXT(3, IDS_ARCHIVE_NOT_FOUND, "Couldn't find the file '%s'") \
    TEXT(4, IDS_CANNOT_CREATE, "Couldn't create the file '%s'\nMake sure that the file is not in use, and/or that the disk is not write protected.") \
    TEXT(5, IDS_ARCHIVE_DAMAGED, "The archive '%s' is damaged and cannot be unpacked.") \
    TEXT(6, IDS_BAD_ENTRY_NAME, "The archive '%s' holds the entry '%s', which is not a plain file name.") \
    TEXT(7, IDS_READ_FAILED, "Couldn't read the file '%s'\n%s") \
    TEXT(8, IDS_WRITE_FAILED, "Couldn't write the file '%s'\n%s") \
    TEXT(20, IDS_INSTALLER_DAMAGED, "The installer '%s' is damaged: its data resource %d does not match the check value it was built with.\nPlease download the installer again.") \
    TEXT(21, IDS_FOLDER_FAILED, "Couldn't create the folder '%s'\n%s") \
    TEXT(22, IDS_CANNOT_REPLACE, "Couldn't replace the file '%s'\n%s") \
    TEXT(23, IDS_UNDO_INCOMPLETE, "Couldn't put back the file '%s'\n%s\nThe unfinished upgrade of '%s' stays in its journal: a later run of the installer puts the old files back once no program holds them.") \
    TEXT(24, IDS_UPGRADE_UNDONE, "The upgrade was undone: the installation in '%s' is as it was before, and its server was started again.") \
    TEXT(25, IDS_ANOTHER_RUN, "Another installer is running ('%s'): this one changed nothing.") \
    TEXT(26, IDS_STAGE_UNREADABLE, "Couldn't read the file '%s'\n%s\nNothing of the unfinished upgrade was changed.") \
    TEXT(27, IDS_JOURNAL_UNKNOWN, "The journal '%s' is another version's: nothing was changed.") \
    TEXT(28, IDS_JOURNAL_BAD_NAME, "The journal '%s' names '%s', which is not a plain file name: nothing was changed.") \
    TEXT(29, IDS_JOURNAL_MISMATCH, "The journal '%s' does not match the file '%s': nothing was changed.") \
    TEXT(30, IDS_UPGRADE_UNDONE_NOT_STARTED, "The upgrade was undone: the installation in '%s' is as it was before, but its server could not be started again.") \
    TEXT(31, IDS_FOLDER_IN_THE_WAY, "'%s' is a folder, and the new version has a file of that name: nothing was changed.") \
    TEXT(32, IDS_SERVER_NOT_RUNNING, "The installation in '%s' was upgraded, but its server '%s' could not be started.") \
    TEXT(33, IDS_NEW_SERVER_FAILED, "The new server '%s' did not keep running for %u seconds after its start: the upgrade is undone.") \
    TEXT(34, IDS_UPGRADE_NOT_MADE, "The upgrade was not made: the installation in '%s' is as it was before, and its server was not stopped.") \
    TEXT(40, IDS_SIGNATURE_BROKEN, "The installer '%s' was changed after it was signed: its signature no longer matches it.\nPlease download the installer again.") \
    TEXT(41, IDS_LOG_LEADS_ELSEWHERE, "The log file '%s' leads elsewhere through a link: nothing was changed.") \
    TEXT(60, IDS_SETUP_ARGUMENTS_BAD, "The installer's setup arguments (data resource 133) are not one line of plain text of at most 900 characters: the setup program was not started.\nPlease download the installer again.") \
    TEXT(61, IDS_NEWER_INSTALLED, "A newer version of the product is installed (%s) than this installer's (%s): nothing was changed.\nRun the installer with /f to install its version all the same.")

#ifndef RC_INVOKED
#define INSTALLER_TEXT_ID(number, name, text) name = number,
enum TextId { INSTALLER_TEXTS(INSTALLER_TEXT_ID) };
#undef INSTALLER_TEXT_ID

// The text of an id, or null when the table has none.
const char* FindText(unsigned id);
#endif
