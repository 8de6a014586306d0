// Signing an installer with Authenticode through osslsigncode: SHA-256, or
// with --dual SHA-1 with a nested SHA-256 signature; optionally an RFC 3161
// timestamp, given up after a time limit. And the rule every command that
// rewrites a program follows: a signature is either made anew, keeping
// what the old one had, or the rewrite is refused, never left stale.
#pragma once

#include "PeImage.h"
#include "WholeFile.h"

class OptionTable;

#include <string>
#include <vector>

// The environment variable that may hold the key's password; a password
// is never taken from the command line, where other users can read it.
#define SIGNING_PASSWORD_VARIABLE "INSTKIT_SIGN_PASSWORD"

struct SigningKey {
    std::string pkcs12;         // --pkcs12 FILE
    std::string key, cert;      // --key KEY.pem --cert CERT.pem
    std::string passwordFile;   // --password-file FILE
    std::string timestamp;      // --timestamp URL
    bool dual = false;          // --dual: SHA-1, with a nested SHA-256 signature
    unsigned timeoutSeconds = 60;   // --timeout SECONDS: of each run of osslsigncode
    bool timeoutGiven = false;

    bool Given() const { return !pkcs12.empty() || !key.empty() || !cert.empty(); }
};

// The signing options as usage lines show them.
#define SIGNING_OPTIONS_USAGE \
    "(--pkcs12 FILE | --key KEY.pem --cert CERT.pem) [--password-file FILE] [--timestamp URL [--timeout SECONDS]] " \
    "[--dual]"

// Declares the signing options, bound to key.
void AddSigningOptions(OptionTable& options, SigningKey& key);

// Throws UsageError unless the options name one key: a PKCS#12 file, or a
// key and a certificate; or, when optional, none at all.
void CheckSigningKey(const SigningKey& key, bool optional);

// What a signed image that is rewritten had, for its new signature to keep.
struct PreviousSignature {
    std::string subject;     // what was signed: "'Installer.exe'", "The stub 'Installer.exe'"
    std::string signer;      // empty when the image was unsigned
    std::string signerKey;   // the signer's public key (DER)
};

// Replaces the file at path with the image, signed when a key is given;
// the file is left as it was when signing fails, takes longer than the
// key's time limit, or is interrupted (SIGINT, SIGTERM, SIGHUP), and then
// no copy and no password is left behind. Through a symbolic link it
// writes the file the link names; a file with several names (hard links)
// is refused. Says on standard error when the new signer's key is not the
// previous one's. Throws std::runtime_error naming the file and the fault.
void WriteSigned(const std::string& path, const FileContent& image, const SigningKey& key,
                 const PreviousSignature& previous = PreviousSignature());
void WriteSigned(const std::string& path, const Bytes& image, const SigningKey& key,
                 const PreviousSignature& previous = PreviousSignature());

// The image a command may rewrite: a signed one without its signature when
// a key is given (the command signs its result with it), refused naming
// the signer when not. With keep, what the signature had is kept: a nested
// SHA-256 signature beside a SHA-1 one makes the key dual, and a timestamp
// is refused unless the key asks for one. Throws std::runtime_error whose
// text starts with subject ("'Installer.exe'", "The stub 'Installer.exe'").
Bytes UnsignedForRewrite(const Bytes& image, const std::string& subject, SigningKey& key, bool keep,
                         PreviousSignature* previous = nullptr);
