#include "Command.h"
#include "Options.h"
#include "Verbosity.h"

#include "PeSignature.h"
#include "Signing.h"
#include "WholeFile.h"


namespace {

int Sign(const std::vector<std::string>& arguments)
{
    SigningKey key;
    std::string path;
    OptionTable options;
    options.Operand("INSTALLER.exe", path);
    AddSigningOptions(options, key);
    options.Parse(arguments);
    CheckSigningKey(key, false);
    // A signed file is signed anew, not given a second signature.
    PreviousSignature previous;
    WriteSigned(path, UnsignedForRewrite(ReadWholeFile(path), "'" + path + "'", key, false, &previous), key, previous);
    Bytes signed_ = ReadWholeFile(path);
    Say("'" + path + "': " + SignatureSummary(ReadPeSignature(signed_, ReadPeLayout(signed_))) + ".");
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
