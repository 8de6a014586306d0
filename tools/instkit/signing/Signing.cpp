#include "Signing.h"

#include "Command.h"
#include "Options.h"
#include "PeSignature.h"
#include "ProgressLine.h"
#include "TemporaryFolder.h"
#include "ToolRun.h"
#include "WholeFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const char SIGNING_TOOL[] = "osslsigncode";
const unsigned MAX_TIMEOUT_SECONDS = 3600;

// Set by the signals that end a run, for the signing to stop, remove what
// it made and leave the file as it was.
volatile sig_atomic_t interrupted;

void OnInterrupt(int) { interrupted = 1; }

// Catches SIGINT, SIGTERM and SIGHUP while it lives.
class InterruptGuard {
public:
    InterruptGuard()
    {
        interrupted = 0;
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < SIGNALS; ++i)
            sigaction(signals[i], &action, &previous[i]);
    }
    ~InterruptGuard()
    {
        for (int i = 0; i < SIGNALS; ++i)
            sigaction(signals[i], &previous[i], nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    static void ThrowIfInterrupted(const std::string& path)
    {
        if (interrupted)
            throw std::runtime_error("Signing '" + path + "' was interrupted; the file is left as it was.");
    }

private:
    enum { SIGNALS = 3 };
    const int signals[SIGNALS] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous[SIGNALS];
};

// The key's password for osslsigncode: the given file, or the environment
// variable's value through a pipe that the tool reads as /dev/fd/N, so
// that it is never written to a file. pipeFd is the pipe's end to close
// once the tool has run; -1 when there is none.
std::string PasswordSource(const SigningKey& key, int& pipeFd)
{
    pipeFd = -1;
    if (!key.passwordFile.empty())
        return key.passwordFile;
    const char* password = std::getenv(SIGNING_PASSWORD_VARIABLE);
    if (!password)
        return "";
    int ends[2];
    size_t length = std::strlen(password);
    // A password longer than a pipe holds would block the write.
    if (length >= 4096 || pipe(ends) != 0)
        throw std::runtime_error(std::string("Couldn't pass the password of " SIGNING_PASSWORD_VARIABLE
                                             " to the signing tool") +
                                 (length >= 4096 ? ": it is longer than 4,095 bytes." : ": " + std::string(std::strerror(errno))));
    bool written = write(ends[1], password, length) == (ssize_t)length;
    close(ends[1]);
    if (!written) {
        close(ends[0]);
        throw std::runtime_error(std::string("Couldn't pass the password to the signing tool: ") + std::strerror(errno));
    }
    pipeFd = ends[0];
    return "/dev/fd/" + std::to_string(ends[0]);
}

// Signs the file at in into out with one digest; nest adds the signature
// to the one in already has.
void SignOnce(const std::string& path, const SigningKey& key, const char* digest, bool nest, const std::string& in,
              const std::string& out, const TemporaryFolder& scratch)
{
    std::vector<std::string> command = {SIGNING_TOOL, "sign", "-h", digest};
    if (nest)
        command.push_back("-nest");
    if (!key.pkcs12.empty())
        command.insert(command.end(), {"-pkcs12", key.pkcs12});
    else
        command.insert(command.end(), {"-certs", key.cert, "-key", key.key});
    int pipeFd;
    std::string password = PasswordSource(key, pipeFd);
    if (!password.empty())
        command.insert(command.end(), {"-readpass", password});
    if (!key.timestamp.empty())
        command.insert(command.end(), {"-ts", key.timestamp});
    command.insert(command.end(), {"-in", in, "-out", out});
    std::string log = scratch.File("osslsigncode.log");
    int status;
    RunEnd end = RunTool(command, log,
                         std::string(SIGNING_TOOL) + ", the signing tool (Debian package " + SIGNING_TOOL + ")",
                         status, key.timeoutSeconds, &interrupted);
    if (pipeFd >= 0)
        close(pipeFd);
    InterruptGuard::ThrowIfInterrupted(path);
    std::string couldnt = "Couldn't sign '" + path + "': ";
    if (end == RUN_TIMED_OUT && !key.timestamp.empty())
        throw std::runtime_error(couldnt + "the timestamp server " + key.timestamp + " did not answer within " +
                                 std::to_string(key.timeoutSeconds) + " s (--timeout); the file is left as it was.");
    if (end == RUN_TIMED_OUT)
        throw std::runtime_error(couldnt + SIGNING_TOOL + " did not finish within " + std::to_string(key.timeoutSeconds) +
                                 " s (--timeout); the file is left as it was.");
    if (status != 0)
        throw std::runtime_error(couldnt + SIGNING_TOOL + " failed (exit status " + std::to_string(status) + "):\n" +
                                 ToolOutputTail(log));
}

// The public key of the outer signature's signer, as DER; empty when the
// image is unsigned or its signer is unknown.
std::string SignerKey(const Bytes& image)
{
    PeLayout layout = ReadPeLayout(image);
    PeSignature signature = ReadPeSignature(image, layout);
    return signature.present ? signature.signatures.front().signerKey : "";
}

}

void AddSigningOptions(OptionTable& options, SigningKey& key)
{
    options.Value("--pkcs12", "FILE", "sign with the key and certificate of this PKCS#12 file", key.pkcs12);
    options.Value("--key", "KEY.pem", "sign with this private key (with --cert)", key.key);
    options.Value("--cert", "CERT.pem", "the certificate of --key", key.cert);
    options.Value("--password-file", "FILE", "the key's password (else " SIGNING_PASSWORD_VARIABLE ")",
                  key.passwordFile);
    options.Value("--timestamp", "URL", "have the signature timestamped by this RFC 3161 server", key.timestamp);
    options.Refused("--password", "a password is never taken from the command line, where other users can read "
                                  "it: give --password-file FILE or set " SIGNING_PASSWORD_VARIABLE);
    options.Flag("--dual", "a SHA-1 signature with a nested SHA-256 one, for Windows that reads only SHA-1",
                 key.dual);
    options.Seconds("--timeout", "give up on the timestamp server after this long (default 60)", 1, MAX_TIMEOUT_SECONDS,
                    key.timeoutSeconds, key.timeoutGiven);
}

void CheckSigningKey(const SigningKey& key, bool optional)
{
    if (!key.pkcs12.empty() && (!key.key.empty() || !key.cert.empty()))
        throw UsageError("give either --pkcs12 or --key and --cert, not both");
    if (key.pkcs12.empty() && key.key.empty() != key.cert.empty())
        throw UsageError("--key and --cert go together");
    if (!optional && !key.Given())
        throw UsageError("a signing key is needed: --pkcs12 FILE, or --key KEY.pem and --cert CERT.pem");
    if (!key.Given() && (!key.passwordFile.empty() || !key.timestamp.empty() || key.dual || key.timeoutGiven))
        throw UsageError("--password-file, --timestamp, --timeout and --dual need a signing key");
    if (key.timeoutGiven && key.timestamp.empty())
        throw UsageError("--timeout limits the wait for the timestamp server: it needs --timestamp URL");
}

void WriteSigned(const std::string& path, const Bytes& image, const SigningKey& key, const PreviousSignature& previous)
{
    WriteSigned(path, [&](const ByteWriter& write) { write(image.data(), image.size()); }, key, previous);
}

void WriteSigned(const std::string& path, const FileContent& image, const SigningKey& key,
                 const PreviousSignature& previous)
{
    if (!key.Given()) {
        ReplaceWholeFile(path, image);
        return;
    }
    std::string signer;
    {
        // The guard outlives the folder: an interruption while the copies
        // stand ends in the folder's removal.
        InterruptGuard guard;
        TemporaryFolder scratch;
        std::string unsignedCopy = scratch.File("unsigned.exe");
        ReplaceWholeFile(unsignedCopy, image);
        InterruptGuard::ThrowIfInterrupted(path);
        std::string signedCopy = scratch.File("signed.exe");
        ProgressLine progress;
        progress.Show("signing '" + path + "' through " + SIGNING_TOOL +
                      (key.timestamp.empty() ? "" : " and " + key.timestamp));
        if (key.dual) {
            std::string sha1Copy = scratch.File("sha1.exe");
            SignOnce(path, key, "sha1", false, unsignedCopy, sha1Copy, scratch);
            SignOnce(path, key, "sha256", true, sha1Copy, signedCopy, scratch);
        } else {
            SignOnce(path, key, "sha256", false, unsignedCopy, signedCopy, scratch);
        }
        if (!previous.signerKey.empty())
            signer = SignerKey(ReadWholeFile(signedCopy));
        ReplaceWholeFile(path, [&](const ByteWriter& write) { ReadFileInChunks(signedCopy, write); });
    }
    if (!previous.signerKey.empty() && signer != previous.signerKey)
        std::fprintf(stderr, "instkit: note: %s was signed by %s; '%s' is now signed with another key.\n",
                     previous.subject.c_str(), previous.signer.c_str(), path.c_str());
}

Bytes UnsignedForRewrite(const Bytes& image, const std::string& subject, SigningKey& key, bool keep,
                         PreviousSignature* previous)
{
    try {
        PeLayout layout = ReadPeLayout(image);
        if (CertificateTable(image, layout).size == 0)
            return image;
        PeSignature present;
        try {
            present = ReadPeSignature(image, layout);
        } catch (const PeFault&) {
            // Unreadable, it is a signature all the same, with nothing to keep.
        }
        std::string signer = present.present ? " by " + present.Signer() : "";
        if (!key.Given())
            throw std::runtime_error(subject + " is signed" + signer +
                                     "; changing it would leave a signature that no longer holds. Give the signing "
                                     "key (--pkcs12 FILE, or --key KEY.pem --cert CERT.pem) to sign it again.");
        if (keep && present.present) {
            const SignatureCheck& outer = present.signatures.front();
            if (!outer.timestamp.empty() && key.timestamp.empty())
                throw std::runtime_error(subject + " is signed" + signer + " with a timestamp (" + outer.timestamp +
                                         "); signing it again would lose it. Give --timestamp URL to ask the "
                                         "timestamp server again.");
            bool dualShape = present.signatures.size() == 2 && outer.digestName == "SHA1" &&
                             present.signatures[1].digestName == "SHA256";
            if (dualShape)
                key.dual = true;
            else if (present.signatures.size() > 1)
                throw std::runtime_error(subject + " is signed" + signer + " with " +
                                         std::to_string(present.signatures.size() - 1) +
                                         " nested signatures; signing it again would lose them. Sign it with "
                                         "instkit sign instead, which makes a new signature.");
        }
        if (previous && present.present)
            *previous = PreviousSignature{subject, present.Signer(), present.signatures.front().signerKey};
        return WithoutSignature(image);
    } catch (const PeFault& fault) {
        throw std::runtime_error(subject + " " + fault.what() + ".");
    }
}
