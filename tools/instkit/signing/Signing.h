// Signing an installer with Authenticode (SHA-256, optionally an RFC 3161
// timestamp) through osslsigncode, and the rule every command that
// rewrites a program follows: a signature is either made anew or the
// rewrite is refused, never left stale.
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

    bool Given() const { return !pkcs12.empty() || !key.empty() || !cert.empty(); }
};

// The signing options as usage lines show them.
#define SIGNING_OPTIONS_USAGE \
    "(--pkcs12 FILE | --key KEY.pem --cert CERT.pem) [--password-file FILE] [--timestamp URL]"

// Declares the signing options, bound to key.
void AddSigningOptions(OptionTable& options, SigningKey& key);

// Throws UsageError unless the options name one key: a PKCS#12 file, or a
// key and a certificate; or, when optional, none at all.
void CheckSigningKey(const SigningKey& key, bool optional);

// Replaces the file at path with the image, signed when a key is given;
// the file is left as it was when signing fails. Throws
// std::runtime_error naming the file and what osslsigncode said.
void WriteSigned(const std::string& path, const FileContent& image, const SigningKey& key);
void WriteSigned(const std::string& path, const Bytes& image, const SigningKey& key);

// The image a command may rewrite: a signed one without its signature
// when a key is given (the command signs its result with it), refused
// naming the signer when not. Throws std::runtime_error whose text starts
// with subject ("'Installer.exe'", "The stub 'Installer.exe'").
Bytes UnsignedForRewrite(const Bytes& image, const std::string& subject, const SigningKey& key);
