#include "Signing.h"

#include "Command.h"
#include "PeSignature.h"
#include "TemporaryFolder.h"
#include "ToolRun.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char SIGNING_TOOL[] = "osslsigncode";

// The password file osslsigncode reads: the given one, or one made from
// the environment variable in the private temporary folder (mode 0600).
std::string PasswordFile(const SigningKey& key, const TemporaryFolder& scratch)
{
    if (!key.passwordFile.empty())
        return key.passwordFile;
    const char* password = std::getenv(SIGNING_PASSWORD_VARIABLE);
    if (!password)
        return "";
    std::string path = scratch.File("password");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    size_t length = std::strlen(password);
    bool written = fd >= 0 && write(fd, password, length) == (ssize_t)length;
    if (fd >= 0)
        close(fd);
    if (!written)
        throw std::runtime_error("Couldn't write the file '" + path + "': " + std::strerror(errno));
    return path;
}

}

bool TakeSigningOption(const std::vector<std::string>& arguments, size_t& i, SigningKey& key)
{
    const std::string& option = arguments[i];
    std::string* value = option == "--pkcs12"          ? &key.pkcs12
                         : option == "--key"           ? &key.key
                         : option == "--cert"          ? &key.cert
                         : option == "--password-file" ? &key.passwordFile
                         : option == "--timestamp"     ? &key.timestamp
                                                       : nullptr;
    if (option == "--password")
        throw UsageError("a password is never taken from the command line, where other users can read it: give "
                         "--password-file FILE or set " SIGNING_PASSWORD_VARIABLE);
    if (!value)
        return false;
    if (++i == arguments.size())
        throw UsageError(option + " needs a value");
    *value = arguments[i];
    return true;
}

std::vector<std::string> TakeSigningOptions(const std::vector<std::string>& arguments, SigningKey& key)
{
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i)
        if (!TakeSigningOption(arguments, i, key))
            rest.push_back(arguments[i]);
    return rest;
}

void CheckSigningKey(const SigningKey& key, bool optional)
{
    if (!key.pkcs12.empty() && (!key.key.empty() || !key.cert.empty()))
        throw UsageError("give either --pkcs12 or --key and --cert, not both");
    if (key.pkcs12.empty() && key.key.empty() != key.cert.empty())
        throw UsageError("--key and --cert go together");
    if (!optional && !key.Given())
        throw UsageError("a signing key is needed: --pkcs12 FILE, or --key KEY.pem and --cert CERT.pem");
    if (!key.Given() && (!key.passwordFile.empty() || !key.timestamp.empty()))
        throw UsageError("--password-file and --timestamp need a signing key");
}

void WriteSigned(const std::string& path, const Bytes& image, const SigningKey& key)
{
    WriteSigned(path, [&](const ByteWriter& write) { write(image.data(), image.size()); }, key);
}

void WriteSigned(const std::string& path, const FileContent& image, const SigningKey& key)
{
    if (!key.Given()) {
        ReplaceWholeFile(path, image);
        return;
    }
    TemporaryFolder scratch;
    std::string unsignedCopy = scratch.File("unsigned.exe");
    ReplaceWholeFile(unsignedCopy, image);
    std::vector<std::string> command = {SIGNING_TOOL, "sign", "-h", "sha256"};
    if (!key.pkcs12.empty())
        command.insert(command.end(), {"-pkcs12", key.pkcs12});
    else
        command.insert(command.end(), {"-certs", key.cert, "-key", key.key});
    std::string password = PasswordFile(key, scratch);
    if (!password.empty())
        command.insert(command.end(), {"-readpass", password});
    if (!key.timestamp.empty())
        command.insert(command.end(), {"-ts", key.timestamp});
    std::string signedCopy = scratch.File("signed.exe");
    command.insert(command.end(), {"-in", unsignedCopy, "-out", signedCopy});
    std::string log = scratch.File("osslsigncode.log");
    int status = RunTool(command, log, std::string(SIGNING_TOOL) + ", the signing tool (Debian package " +
                                           SIGNING_TOOL + ")");
    if (status != 0)
        throw std::runtime_error("Couldn't sign '" + path + "': " + SIGNING_TOOL + " failed (exit status " +
                                 std::to_string(status) + "):\n" + ToolOutputTail(log));
    ReplaceWholeFile(path, [&](const ByteWriter& write) { ReadFileInChunks(signedCopy, write); });
}

Bytes UnsignedForRewrite(const Bytes& image, const std::string& subject, const SigningKey& key)
{
    try {
        PeLayout layout = ReadPeLayout(image);
        if (CertificateTable(image, layout).size == 0)
            return image;
        if (key.Given())
            return WithoutSignature(image);
        std::string signer;
        try {
            signer = " by " + ReadPeSignature(image, layout).signer;
        } catch (const PeFault&) {
            // Unreadable, it is a signature all the same.
        }
        throw std::runtime_error(subject + " is signed" + signer +
                                 "; changing it would leave a signature that no longer holds. Give the signing "
                                 "key (--pkcs12 FILE, or --key KEY.pem --cert CERT.pem) to sign it again.");
    } catch (const PeFault& fault) {
        throw std::runtime_error(subject + " " + fault.what() + ".");
    }
}
