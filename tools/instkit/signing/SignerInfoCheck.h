// What one PKCS#7 SignerInfo proves, checked with libcrypto: the signer's
// own signature over its authenticated attributes, the messageDigest among
// them against the content, the signer's certificate and those above it,
// and a timestamp over the signature.
#pragma once

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct SignerFinding {
    X509* certificate = nullptr;   // the signer's, one of certs; null when they lack it
    std::vector<std::string> faults;
};

// Checks that certs hold the signer's certificate, that its digest is known
// and not MD5, that its messageDigest attribute is the digest of the size
// bytes at content, that its contentType attribute names contentType (when
// not null: a countersignature has none), and that its signature over its
// authenticated attributes holds with the certificate's key. who names the
// signer in the faults ("the signer", "its timestamp's signer").
SignerFinding CheckSignerInfo(PKCS7_SIGNER_INFO* signer, STACK_OF(X509) * certs, const unsigned char* content,
                              size_t size, const ASN1_OBJECT* contentType, const std::string& who);

// Checks, from certificate up through certs as far as they hold each
// issuer, that every issuer's signature over the certificate below holds:
// a certificate changed after its issuer signed it does not.
void CheckCertificateSignatures(X509* certificate, STACK_OF(X509) * certs, const std::string& who,
                                std::vector<std::string>& faults);

// A timestamp over a signature: an RFC 3161 token or an Authenticode
// countersignature among signer's unauthenticated attributes.
struct TimestampFinding {
    bool present = false;
    time_t time = 0;
    std::string text;        // "2026-12-13 08:00:02 UTC by CN=..."
    X509* certificate = nullptr;
    STACK_OF(X509) * certs = nullptr;   // where its certificate's issuers are
    std::vector<std::string> faults;
    // What certificate and certs point into, when not the signature's own.
    std::shared_ptr<PKCS7> token;
    std::shared_ptr<PKCS7_SIGNER_INFO> countersignature;
};

// The timestamp of signer, whose certificates are certs, checked against the
// signer's signature value; the finding points into signer and certs.
TimestampFinding CheckTimestamp(PKCS7_SIGNER_INFO* signer, STACK_OF(X509) * certs);

// "2026-12-13 08:00:02 UTC"; false when the time does not read.
bool TimeOf(const ASN1_TIME* time, time_t& at);
std::string TimeText(time_t at);

// "CN=Name, O=Maker".
std::string SubjectText(X509* certificate);
