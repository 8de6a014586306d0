// The server's message files: ".msg" files become ".wmm" files.
#pragma once

// Walks folder and every folder below it (but no link or junction) and
// gives each file whose name ends in ".msg" (in any case) the extension
// ".wmm"; in count-only mode renames nothing. Returns the number of such files, renamed or not: a
// rename that fails (a ".wmm" file of that name exists) still counts. A
// folder that cannot be searched, or an empty folder text, counts 0.
int MigrateMessageFiles(bool countOnly, const char* folder);

// The way back, for an upgrade undone after its message files were
// renamed: each ".wmm" file (in any case) becomes ".msg" again, by the same
// walk; one whose ".msg" name is taken stays. Returns the count.
int RestoreMessageFiles(const char* folder);
