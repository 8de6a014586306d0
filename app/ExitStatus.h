// The installer's exit statuses: one table for every route and the log.
// Where Windows Installer has a number for the same outcome, it is that
// number, so that deployment tools that read msiexec's statuses (retry on
// 1618, a newer version on 1638) understand ours without configuration.
#pragma once

enum ExitStatus {
    EXIT_DONE = 0,                 // the route did its work
    EXIT_CANCELLED = 1,            // the user cancelled the upgrade prompt
    EXIT_FAILED = 2,               // nothing changed, or everything was undone
    EXIT_SERVER_NOT_RUNNING = 3,   // upgraded, but the new server is not running
    EXIT_ANOTHER_RUN = 1618,       // another installer is running: try again later
    EXIT_NEWER_INSTALLED = 1638    // a newer version is installed (/f forces)
};
