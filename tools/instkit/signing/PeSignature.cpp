#include "PeSignature.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

namespace {

const uint16_t WIN_CERT_REVISION_2 = 0x0200;
const uint16_t WIN_CERT_TYPE_PKCS_SIGNED_DATA = 0x0002;
const size_t WIN_CERTIFICATE_HEADER = 8;

struct Pkcs7Free {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};
struct X509SigFree {
    void operator()(X509_SIG* s) const { X509_SIG_free(s); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct SignersFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};

PeFault Unreadable(const char* why) { return PeFault(std::string("has a signature that ") + why); }

// The header (tag and length) of the DER value at data; false when it does
// not fit in size. Sets *header to its length and *content to the value's.
bool DerHeader(const unsigned char* data, long size, long* header, long* content)
{
    const unsigned char* at = data;
    int tag, cls;
    long length;
    int flags = ASN1_get_object(&at, &length, &tag, &cls, size);
    if (flags & 0x80)
        return false;
    *header = (long)(at - data);
    *content = length;
    return length <= size - *header;
}

// The DigestInfo of Authenticode's SpcIndirectDataContent: SEQUENCE {
// SpcAttributeTypeAndOptionalValue, DigestInfo }.
std::unique_ptr<X509_SIG, X509SigFree> SignedDigest(PKCS7* p7)
{
    PKCS7* content = p7->d.sign->contents;
    if (!content || !content->d.other || content->d.other->type != V_ASN1_SEQUENCE)
        throw Unreadable("holds no Authenticode content");
    const unsigned char* data = content->d.other->value.sequence->data;
    long size = content->d.other->value.sequence->length;
    long header, length;
    if (!DerHeader(data, size, &header, &length))
        throw Unreadable("holds damaged Authenticode content");
    data += header;
    size = length;
    if (!DerHeader(data, size, &header, &length))   // SpcAttributeTypeAndOptionalValue
        throw Unreadable("holds damaged Authenticode content");
    data += header + length;
    size -= header + length;
    std::unique_ptr<X509_SIG, X509SigFree> digest(d2i_X509_SIG(nullptr, &data, size));
    if (!digest)
        throw Unreadable("holds no digest of the file");
    return digest;
}

// "CN=Société, O=A, B": each attribute of the name in the certificate's
// order, its value in UTF-8 as the certificate says it, nothing escaped
// but control characters, which a terminal would act on (shown as \xNN).
std::string NameText(const X509_NAME* name)
{
    std::string text;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry));
        char oid[80];
        const char* key = nid != NID_undef ? OBJ_nid2sn(nid) : oid;
        if (nid == NID_undef)
            OBJ_obj2txt(oid, sizeof oid, X509_NAME_ENTRY_get_object(entry), 1);
        unsigned char* utf8 = nullptr;
        int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        text += (i ? ", " : "") + std::string(key) + "=";
        for (int k = 0; k < length; ++k) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", utf8[k]);
            text += utf8[k] < 0x20 || utf8[k] == 0x7F ? std::string(escaped) : std::string(1, (char)utf8[k]);
        }
        if (length < 0)
            text += "?";
        OPENSSL_free(utf8);
    }
    return text;
}

std::string SubjectOf(PKCS7* p7)
{
    std::unique_ptr<STACK_OF(X509), SignersFree> signers(PKCS7_get0_signers(p7, nullptr, 0));
    if (!signers || sk_X509_num(signers.get()) != 1)
        throw Unreadable("does not name its signing certificate");
    return NameText(X509_get_subject_name(sk_X509_value(signers.get(), 0)));
}

}

Bytes AuthenticodeDigest(const Bytes& image, const PeLayout& layout, const std::string& digestName)
{
    const EVP_MD* md = EVP_get_digestbyname(digestName.c_str());
    if (!md)
        throw Unreadable(("uses a digest unknown here: " + digestName).c_str());
    PeCertificateTable table = CertificateTable(image, layout);
    size_t end = table.size ? table.offset : image.size();
    size_t entry = layout.directoryOffset + PeLayout::CERTIFICATE_DIRECTORY * 8;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
    EVP_DigestInit_ex(context.get(), md, nullptr);
    auto hash = [&](size_t from, size_t to) { EVP_DigestUpdate(context.get(), image.data() + from, to - from); };
    hash(0, layout.checksumOffset);
    if (layout.directoryCount > PeLayout::CERTIFICATE_DIRECTORY) {
        hash(layout.checksumOffset + 4, entry);
        hash(entry + 8, end);
    } else {
        hash(layout.checksumOffset + 4, end);
    }
    Bytes digest(EVP_MD_size(md));
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    return digest;
}

PeSignature ReadPeSignature(const Bytes& image, const PeLayout& layout)
{
    PeSignature signature;
    PeCertificateTable table = CertificateTable(image, layout);
    if (table.size == 0)
        return signature;
    if (table.size < WIN_CERTIFICATE_HEADER)
        throw Unreadable("is cut short");
    uint32_t length = ReadU32(image, table.offset);
    if (length < WIN_CERTIFICATE_HEADER || length > table.size)
        throw Unreadable("gives a length outside its certificate table");
    if (ReadU16(image, table.offset + 4) != WIN_CERT_REVISION_2 ||
        ReadU16(image, table.offset + 6) != WIN_CERT_TYPE_PKCS_SIGNED_DATA)
        throw Unreadable("is not an Authenticode (PKCS#7) signature");
    const unsigned char* der = image.data() + table.offset + WIN_CERTIFICATE_HEADER;
    std::unique_ptr<PKCS7, Pkcs7Free> p7(d2i_PKCS7(nullptr, &der, length - WIN_CERTIFICATE_HEADER));
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign)
        throw Unreadable("is not a PKCS#7 signature");

    std::unique_ptr<X509_SIG, X509SigFree> signed_ = SignedDigest(p7.get());
    const X509_ALGOR* algorithm;
    const ASN1_OCTET_STRING* digest;
    X509_SIG_get0(signed_.get(), &algorithm, &digest);
    const ASN1_OBJECT* oid;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    int nid = OBJ_obj2nid(oid);
    if (nid == NID_undef)
        throw Unreadable("uses a digest unknown here");
    signature.present = true;
    signature.digestName = OBJ_nid2sn(nid);
    signature.signer = SubjectOf(p7.get());
    Bytes actual = AuthenticodeDigest(image, layout, signature.digestName);
    signature.digestMatches = (size_t)ASN1_STRING_length(digest) == actual.size() &&
                              Bytes(ASN1_STRING_get0_data(digest), ASN1_STRING_get0_data(digest) + actual.size()) == actual;
    return signature;
}

std::string SignatureSummary(const PeSignature& signature)
{
    if (!signature.present)
        return "unsigned";
    return "signed by " + signature.signer + " (" + signature.digestName + "), digest " +
           (signature.digestMatches ? "matches the file" : "does not match the file");
}
