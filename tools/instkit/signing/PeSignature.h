// The Authenticode signatures of a PE image, read and checked with
// OpenSSL's libcrypto: for each (the outer one and every one nested in it)
// who signed, the signer's signature over its attributes, the signed
// content against its messageDigest, the image's digest against the file,
// the timestamp, the certificate's dates and, with trusted roots, its chain.
#pragma once

#include "PeImage.h"

#include <string>
#include <vector>

// One signature as checked.
struct SignatureCheck {
    std::string signer;                 // the signing certificate's subject, "CN=..., O=..."
    std::string signerKey;              // its public key (DER); empty when the certificate is missing
    std::string digestName;             // of the file's digest: "SHA256"
    std::string timestamp;              // "2026-12-13 08:00:02 UTC by CN=..." or empty
    std::vector<std::string> faults;    // what does not hold, each a clause: "the file was changed ..."
    std::vector<std::string> notes;     // what holds but deserves a word ("its certificate expired ...")
};

struct PeSignature {
    bool present = false;
    std::vector<SignatureCheck> signatures;   // the outer signature first, then the nested ones
    std::string trust;                        // how far the signer's certificate was checked, in words
    std::vector<std::string> warnings;        // weak digests that do not break the signature

    bool Sound() const;
    const std::string& Signer() const { return signatures.front().signer; }
    // The first fault, with the signature it belongs to ("the nested
    // signature (SHA256): ..."); empty when sound.
    std::string FirstFault() const;
};

// Reads and checks the image's certificate table. An unsigned image gives
// present false. With trustedRoots (a PEM file) every signer's certificate
// must chain to one of them; without, trust says it was not checked.
// Throws PeFault when the table or a signature in it does not read, or
// holds bytes besides the signature ("has a signature that ..."), and
// std::runtime_error when trustedRoots does not read.
PeSignature ReadPeSignature(const Bytes& image, const PeLayout& layout, const std::string& trustedRoots = "");

// "unsigned", or "signed by CN=... (SHA256), timestamped ...; nested
// signature by CN=... (SHA1); the signer's trust was not checked", with
// what does not hold after each signature.
std::string SignatureSummary(const PeSignature& signature);

// The Authenticode digest of the image with the named digest ("SHA256"):
// every byte but the header checksum, the certificate table's directory
// entry and the certificate table itself.
Bytes AuthenticodeDigest(const Bytes& image, const PeLayout& layout, const std::string& digestName);
