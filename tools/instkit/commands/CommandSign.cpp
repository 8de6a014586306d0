#include "Command.h"

#include "PeSignature.h"
#include "Signing.h"
#include "WholeFile.h"

#include <cstdio>

namespace {

int Sign(const std::vector<std::string>& arguments)
{
    SigningKey key;
    std::vector<std::string> paths = TakeSigningOptions(arguments, key);
    if (paths.size() != 1)
        throw UsageError("one installer is needed");
    CheckSigningKey(key, false);
    const std::string& path = paths[0];
    // A signed file is signed anew, not given a second signature.
    PreviousSignature previous;
    WriteSigned(path, UnsignedForRewrite(ReadWholeFile(path), "'" + path + "'", key, false, &previous), key, previous);
    Bytes signed_ = ReadWholeFile(path);
    std::printf("'%s': %s.\n", path.c_str(), SignatureSummary(ReadPeSignature(signed_, ReadPeLayout(signed_))).c_str());
    return EXIT_DONE;
}

}

extern const Command signCommand = {
    "sign", "INSTALLER.exe " SIGNING_OPTIONS_USAGE,
    "Signs the installer in place with Authenticode (SHA-256; with --dual SHA-1 with a nested SHA-256 "
    "signature, for Windows that reads no SHA-256), through osslsigncode, replacing any signature it had "
    "(saying so when the key is another); with --timestamp the signature is timestamped by that RFC 3161 "
    "server, given up after --timeout seconds (60). Through a symbolic link it signs the file the link names. "
    "The key's password is read from --password-file or from the environment variable "
    SIGNING_PASSWORD_VARIABLE ".",
    Sign};
