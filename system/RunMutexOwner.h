// Whose run mutex this is, decided from its owner alone, so that the
// decision is tested on the host.
#pragma once

#include <stddef.h>

// A mutex of the run's name that Administrators or SYSTEM own is another
// run's, which this one waits for. Anyone else's (a program without
// administrator rights can take any name first) is not a run's and is
// passed over: the stage's lock, in a folder only administrators write,
// still keeps two runs apart. The owner as read, with length bytes at
// hand; null when it could not be read.
bool IsRunMutexOwner(const void* owner, size_t length);
