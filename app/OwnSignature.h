// The installer's check of its own Authenticode signature, the first thing
// a run does: a signed installer whose bytes were changed since (a payload
// swapped and its check values recomputed) must not run, as its CRC-32
// check values, which anyone can recompute, do not show it.
#pragma once

// True when the run may go on: the installer is unsigned, or Windows finds
// that its signature matches it (whoever the publisher: an untrusted root
// alone does not stop it, as Windows shows the publisher itself), or this
// Windows cannot check it (no wintrust.dll, or a digest it cannot read),
// which the log says. False when the signature no longer matches the file:
// said in a message and the log, before anything is written.
bool OwnSignatureAllowsRun();
