#include "PeSignature.h"

#include "SignerInfoCheck.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

const uint16_t WIN_CERT_REVISION_2 = 0x0200;
const uint16_t WIN_CERT_TYPE_PKCS_SIGNED_DATA = 0x0002;
const size_t WIN_CERTIFICATE_HEADER = 8;
// Authenticode's SpcIndirectDataContent, and the attribute that nests a
// further signature (a SHA-256 one beside a SHA-1 one) in the first.
const char SPC_INDIRECT_DATA_OID[] = "1.3.6.1.4.1.311.2.1.4";
const char SPC_NESTED_SIGNATURE_OID[] = "1.3.6.1.4.1.311.2.4.1";
const int MAX_NESTING = 4;

struct Deleter {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
    void operator()(X509_SIG* s) const { X509_SIG_free(s); }
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
    void operator()(ASN1_OBJECT* o) const { ASN1_OBJECT_free(o); }
};
template <class T> using Owned = std::unique_ptr<T, Deleter>;

PeFault Unreadable(const std::string& why) { return PeFault("has a signature that " + why); }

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

// Authenticode's SpcIndirectDataContent: SEQUENCE {
// SpcAttributeTypeAndOptionalValue, DigestInfo }. Its value (without the
// SEQUENCE's own tag and length) is what the signer's messageDigest covers.
struct SignedContent {
    const unsigned char* value;
    long size;
    Owned<X509_SIG> digest;   // of the file
};

SignedContent ReadSignedContent(PKCS7* p7)
{
    Owned<ASN1_OBJECT> indirect(OBJ_txt2obj(SPC_INDIRECT_DATA_OID, 1));
    PKCS7* content = p7->d.sign->contents;
    if (!content || OBJ_cmp(content->type, indirect.get()) != 0 || !content->d.other ||
        content->d.other->type != V_ASN1_SEQUENCE)
        throw Unreadable("holds no Authenticode content");
    const unsigned char* data = content->d.other->value.sequence->data;
    long size = content->d.other->value.sequence->length;
    long header, length;
    if (!DerHeader(data, size, &header, &length))
        throw Unreadable("holds damaged Authenticode content");
    SignedContent signed_{data + header, length, nullptr};
    data += header;
    size = length;
    if (!DerHeader(data, size, &header, &length))   // SpcAttributeTypeAndOptionalValue
        throw Unreadable("holds damaged Authenticode content");
    data += header + length;
    size -= header + length;
    signed_.digest.reset(d2i_X509_SIG(nullptr, &data, size));
    if (!signed_.digest)
        throw Unreadable("holds no digest of the file");
    return signed_;
}

struct Checker {
    const Bytes& image;
    const PeLayout& layout;
    X509_STORE* roots;
    std::string rootsPath;
    PeSignature& out;

    void Check(PKCS7* p7, int depth);
    void CheckDates(X509* certificate, const TimestampFinding& timestamp, SignatureCheck& check);
    void CheckChain(X509* certificate, STACK_OF(X509) * certs, time_t at, const std::string& who, SignatureCheck& check);
    void CheckNested(PKCS7_SIGNER_INFO* signer, int depth);
};

void Checker::Check(PKCS7* p7, int depth)
{
    if (!PKCS7_type_is_signed(p7) || !p7->d.sign)
        throw Unreadable("is not a PKCS#7 signature");
    if (sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7)) != 1)
        throw Unreadable("does not have exactly one signer");
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0);
    STACK_OF(X509)* certs = p7->d.sign->cert;
    SignedContent content = ReadSignedContent(p7);

    SignatureCheck check;
    const X509_ALGOR* algorithm;
    const ASN1_OCTET_STRING* stored;
    X509_SIG_get0(content.digest.get(), &algorithm, &stored);
    const ASN1_OBJECT* oid;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    int nid = OBJ_obj2nid(oid);
    if (nid == NID_undef || !EVP_get_digestbynid(nid))
        throw Unreadable("uses a digest unknown here");
    check.digestName = OBJ_nid2sn(nid);
    Bytes actual = AuthenticodeDigest(image, layout, check.digestName);
    if (Bytes(ASN1_STRING_get0_data(stored), ASN1_STRING_get0_data(stored) + ASN1_STRING_length(stored)) != actual)
        check.faults.push_back("the file was changed after signing: the signature's digest does not match it");
    if (nid == NID_md5)
        check.faults.push_back("the file's digest is MD5, a broken digest");

    SignerFinding found =
        CheckSignerInfo(signer, certs, content.value, content.size, p7->d.sign->contents->type, "the signer");
    check.faults.insert(check.faults.end(), found.faults.begin(), found.faults.end());
    check.signer = found.certificate ? SubjectText(found.certificate) : "an unknown signer";
    if (found.certificate) {
        unsigned char* key = nullptr;
        int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(found.certificate), &key);
        if (length > 0)
            check.signerKey.assign((const char*)key, length);
        OPENSSL_free(key);
    }
    TimestampFinding timestamp = CheckTimestamp(signer, certs);
    check.faults.insert(check.faults.end(), timestamp.faults.begin(), timestamp.faults.end());
    check.timestamp = timestamp.text;
    if (found.certificate) {
        // As Windows reads a certificate's purposes: none named is any.
        if ((X509_get_extension_flags(found.certificate) & EXFLAG_XKUSAGE) &&
            !(X509_get_extended_key_usage(found.certificate) & XKU_CODE_SIGN))
            check.faults.push_back("the signer's certificate is not for signing code: its extended key usage lacks "
                                   "codeSigning");
        CheckCertificateSignatures(found.certificate, certs, "the signer", check.faults);
        CheckDates(found.certificate, timestamp, check);
        time_t at = timestamp.present && timestamp.faults.empty() ? timestamp.time : time(nullptr);
        CheckChain(found.certificate, certs, at, "the signer", check);
    }
    if (timestamp.certificate && timestamp.faults.empty())
        CheckChain(timestamp.certificate, timestamp.certs, timestamp.time, "its timestamp's signer", check);
    out.signatures.push_back(check);
    if (depth < MAX_NESTING)
        CheckNested(signer, depth);
}

// A certificate holds from its first to its last day; a timestamp shows
// that the signature was made then, and without one it must hold today.
void Checker::CheckDates(X509* certificate, const TimestampFinding& timestamp, SignatureCheck& check)
{
    bool stamped = timestamp.present && timestamp.faults.empty();
    time_t at = stamped ? timestamp.time : time(nullptr);
    time_t first, last;
    if (!TimeOf(X509_get0_notBefore(certificate), first) || !TimeOf(X509_get0_notAfter(certificate), last)) {
        check.faults.push_back("the signer's certificate has dates that do not read");
        return;
    }
    if (at < first)
        check.faults.push_back("the signer's certificate holds only from " + TimeText(first) +
                               (stamped ? ", after the signature's timestamp" : ""));
    else if (at > last && stamped)
        check.faults.push_back("the signer's certificate expired on " + TimeText(last) + ", before the timestamp");
    else if (at > last)
        check.faults.push_back("the signer's certificate expired on " + TimeText(last) +
                               " and no timestamp shows that it signed before");
    else if (stamped && time(nullptr) > last)
        check.notes.push_back("its certificate expired on " + TimeText(last) + ", after the timestamp");
}

void Checker::CheckChain(X509* certificate, STACK_OF(X509) * certs, time_t at, const std::string& who,
                         SignatureCheck& check)
{
    if (!roots)
        return;
    Owned<X509_STORE_CTX> context(X509_STORE_CTX_new());
    if (!context || !X509_STORE_CTX_init(context.get(), roots, certificate, certs))
        throw std::runtime_error("Couldn't check a certificate chain: out of memory.");
    X509_STORE_CTX_set_time(context.get(), 0, at);
    if (X509_verify_cert(context.get()) != 1)
        check.faults.push_back(who + "'s certificate " + SubjectText(certificate) + " does not chain to a root of '" +
                               rootsPath + "': " + X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
}

void Checker::CheckNested(PKCS7_SIGNER_INFO* signer, int depth)
{
    Owned<ASN1_OBJECT> nested(OBJ_txt2obj(SPC_NESTED_SIGNATURE_OID, 1));
    for (int index = -1; (index = X509at_get_attr_by_OBJ(signer->unauth_attr, nested.get(), index)) >= 0;) {
        X509_ATTRIBUTE* attribute = X509at_get_attr(signer->unauth_attr, index);
        for (int i = 0; i < X509_ATTRIBUTE_count(attribute); ++i) {
            ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, i);
            if (!value || value->type != V_ASN1_SEQUENCE)
                throw Unreadable("nests a signature that does not read");
            const unsigned char* data = value->value.sequence->data;
            Owned<PKCS7> p7(d2i_PKCS7(nullptr, &data, value->value.sequence->length));
            if (!p7)
                throw Unreadable("nests a signature that does not read");
            Check(p7.get(), depth + 1);
        }
    }
}

Owned<X509_STORE> LoadRoots(const std::string& path)
{
    Owned<X509_STORE> store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), path.c_str()) != 1)
        throw std::runtime_error("Couldn't read trusted root certificates (PEM) from '" + path + "'.");
    return store;
}

}

bool PeSignature::Sound() const
{
    for (const SignatureCheck& signature : signatures)
        if (!signature.faults.empty())
            return false;
    return true;
}

std::string PeSignature::FirstFault() const
{
    for (size_t i = 0; i < signatures.size(); ++i)
        if (!signatures[i].faults.empty())
            return (i ? "in its nested signature (" + signatures[i].digestName + ") by " + signatures[i].signer + ", "
                      : std::string()) +
                   signatures[i].faults.front();
    return "";
}

Bytes AuthenticodeDigest(const Bytes& image, const PeLayout& layout, const std::string& digestName)
{
    const EVP_MD* md = EVP_get_digestbyname(digestName.c_str());
    if (!md)
        throw Unreadable("uses a digest unknown here: " + digestName);
    PeCertificateTable table = CertificateTable(image, layout);
    size_t end = table.size ? table.offset : image.size();
    size_t entry = layout.directoryOffset + PeLayout::CERTIFICATE_DIRECTORY * 8;
    Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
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

PeSignature ReadPeSignature(const Bytes& image, const PeLayout& layout, const std::string& trustedRoots)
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
    const unsigned char* end = der;
    Owned<PKCS7> p7(d2i_PKCS7(nullptr, &end, length - WIN_CERTIFICATE_HEADER));
    if (!p7)
        throw Unreadable("is not a PKCS#7 signature");
    // The table holds the signature and the zeros that align it to 8 bytes,
    // nothing else: bytes after it are covered by no digest, and a reader
    // could take them for something the signer vouched for.
    size_t used = WIN_CERTIFICATE_HEADER + (size_t)(end - der);
    size_t extra = 0;
    for (size_t i = used; i < table.size; ++i)
        extra += image[table.offset + i] != 0;
    if (table.size != ((used + 7) & ~(size_t)7) || extra)
        throw Unreadable("holds " + std::to_string(table.size - used) +
                         " bytes besides its PKCS#7 signature in the certificate table, where nothing may hide (at "
                         "most 7 zero bytes may align it)");

    Owned<X509_STORE> roots;
    if (!trustedRoots.empty())
        roots = LoadRoots(trustedRoots);
    signature.present = true;
    Checker checker{image, layout, roots.get(), trustedRoots, signature};
    checker.Check(p7.get(), 0);
    signature.trust = roots ? "the certificates checked against the trusted roots of '" + trustedRoots + "'"
                            : "the signer's trust was not checked (give --ca FILE)";
    bool strong = false;
    for (const SignatureCheck& check : signature.signatures)
        strong = strong || (check.digestName != "SHA1" && check.digestName != "MD5");
    if (!strong)
        signature.warnings.push_back("weak: SHA-1 alone, with no SHA-256 signature beside it");
    return signature;
}

std::string SignatureSummary(const PeSignature& signature)
{
    if (!signature.present)
        return "unsigned";
    std::string text;
    for (size_t i = 0; i < signature.signatures.size(); ++i) {
        const SignatureCheck& check = signature.signatures[i];
        text += (i ? "; nested signature by " : "signed by ") + check.signer + " (" + check.digestName + ")";
        text += check.timestamp.empty() ? ", not timestamped" : ", timestamped " + check.timestamp;
        for (const std::string& note : check.notes)
            text += ", " + note;
        if (check.faults.empty()) {
            text += ", holds";
            continue;
        }
        text += ", does not hold: ";
        for (size_t f = 0; f < check.faults.size(); ++f)
            text += (f ? "; " : "") + check.faults[f];
    }
    for (const std::string& warning : signature.warnings)
        text += "; " + warning;
    return text + "; " + signature.trust;
}
