// The Authenticode signature of a PE image, read with OpenSSL's libcrypto:
// who signed it and whether the digest it signed is the image's digest.
#pragma once

#include "PeImage.h"

#include <string>

struct PeSignature {
    bool present = false;
    std::string signer;        // the signing certificate's subject, "CN=..., O=..."
    std::string digestName;    // "SHA256"
    bool digestMatches = false;
};

// Reads the image's certificate table. An unsigned image gives present
// false. Throws PeFault when the table or the PKCS#7 signature in it does
// not read ("has a signature that ...").
PeSignature ReadPeSignature(const Bytes& image, const PeLayout& layout);

// "unsigned", or "signed by CN=... (SHA256), digest matches the file" /
// "... digest does not match the file".
std::string SignatureSummary(const PeSignature& signature);

// The Authenticode digest of the image with the named digest ("SHA256"):
// every byte but the header checksum, the certificate table's directory
// entry and the certificate table itself.
Bytes AuthenticodeDigest(const Bytes& image, const PeLayout& layout, const std::string& digestName);
