#include "SignerInfoCheck.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/ts.h>

#include <cstdio>
#include <memory>

namespace {

// Microsoft's attribute holding an RFC 3161 timestamp token.
const char RFC3161_TIMESTAMP_OID[] = "1.3.6.1.4.1.311.3.3.1";
// Neither a certificate's issuer nor a signature nests deeper than this.
const int MAX_CHAIN = 16;

struct Deleter {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
    void operator()(TS_TST_INFO* p) const { TS_TST_INFO_free(p); }
    void operator()(ASN1_OBJECT* p) const { ASN1_OBJECT_free(p); }
};
template <class T> using Owned = std::unique_ptr<T, Deleter>;

std::string Digest(const EVP_MD* md, const unsigned char* data, size_t size)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data, size, out, &length, md, nullptr))
        return std::string();
    return std::string((const char*)out, length);
}

bool Equals(const ASN1_OCTET_STRING* stored, const std::string& digest)
{
    return stored && (size_t)ASN1_STRING_length(stored) == digest.size() &&
           std::string((const char*)ASN1_STRING_get0_data(stored), digest.size()) == digest;
}

// The first value of the attribute (by OID text) among attributes; null
// when there is none.
ASN1_TYPE* Attribute(STACK_OF(X509_ATTRIBUTE) * attributes, const ASN1_OBJECT* oid)
{
    int index = X509at_get_attr_by_OBJ(attributes, oid, -1);
    return index < 0 ? nullptr : X509_ATTRIBUTE_get0_type(X509at_get_attr(attributes, index), 0);
}

// The value of a SEQUENCE attribute parsed with d2i; null when it is not
// one or does not parse.
template <class T> T* ParseSequence(const ASN1_TYPE* value, T* (*d2i)(T**, const unsigned char**, long))
{
    if (!value || value->type != V_ASN1_SEQUENCE || !value->value.sequence)
        return nullptr;
    const unsigned char* data = value->value.sequence->data;
    return d2i(nullptr, &data, value->value.sequence->length);
}

void CheckRfc3161(TimestampFinding& found, const ASN1_TYPE* value, const ASN1_OCTET_STRING* signature)
{
    PKCS7* token = ParseSequence(value, d2i_PKCS7);
    found.token.reset(token, PKCS7_free);
    if (!token || !PKCS7_type_is_signed(token) || !token->d.sign || !token->d.sign->contents ||
        OBJ_obj2nid(token->d.sign->contents->type) != NID_id_smime_ct_TSTInfo || !token->d.sign->contents->d.other ||
        token->d.sign->contents->d.other->type != V_ASN1_OCTET_STRING ||
        sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(token)) != 1) {
        found.faults.push_back("its RFC 3161 timestamp does not read");
        return;
    }
    const ASN1_OCTET_STRING* content = token->d.sign->contents->d.other->value.octet_string;
    found.certs = token->d.sign->cert;
    SignerFinding signer = CheckSignerInfo(sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(token), 0), found.certs,
                                           content->data, content->length, token->d.sign->contents->type,
                                           "its timestamp's signer");
    found.certificate = signer.certificate;
    found.faults = signer.faults;
    const unsigned char* at = content->data;
    Owned<TS_TST_INFO> info(d2i_TS_TST_INFO(nullptr, &at, content->length));
    if (!info) {
        found.faults.push_back("its RFC 3161 timestamp holds no time");
        return;
    }
    TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(info.get());
    const EVP_MD* md = EVP_get_digestbyobj(TS_MSG_IMPRINT_get_algo(imprint)->algorithm);
    if (!md || !Equals(TS_MSG_IMPRINT_get_msg(imprint), Digest(md, signature->data, signature->length)))
        found.faults.push_back("its timestamp was given for another signature");
    if (!TimeOf(TS_TST_INFO_get_time(info.get()), found.time))
        found.faults.push_back("its timestamp's time does not read");
}

void CheckCountersignature(TimestampFinding& found, const ASN1_TYPE* value, const ASN1_OCTET_STRING* signature,
                           STACK_OF(X509) * certs)
{
    PKCS7_SIGNER_INFO* counter = ParseSequence(value, d2i_PKCS7_SIGNER_INFO);
    found.countersignature.reset(counter, PKCS7_SIGNER_INFO_free);
    if (!counter) {
        found.faults.push_back("its timestamp (countersignature) does not read");
        return;
    }
    found.certs = certs;
    SignerFinding signer =
        CheckSignerInfo(counter, certs, signature->data, signature->length, nullptr, "its timestamp's signer");
    found.certificate = signer.certificate;
    found.faults = signer.faults;
    ASN1_TYPE* time = PKCS7_get_signed_attribute(counter, NID_pkcs9_signingTime);
    if (!time || (time->type != V_ASN1_UTCTIME && time->type != V_ASN1_GENERALIZEDTIME) ||
        !TimeOf(time->value.utctime, found.time))
        found.faults.push_back("its timestamp's time does not read");
}

}

SignerFinding CheckSignerInfo(PKCS7_SIGNER_INFO* signer, STACK_OF(X509) * certs, const unsigned char* content,
                              size_t size, const ASN1_OBJECT* contentType, const std::string& who)
{
    SignerFinding found;
    if (!signer->issuer_and_serial || !certs ||
        !(found.certificate = X509_find_by_issuer_and_serial(certs, signer->issuer_and_serial->issuer,
                                                             signer->issuer_and_serial->serial))) {
        found.faults.push_back(who + "'s certificate is not in the signature");
        return found;
    }
    const EVP_MD* md = EVP_get_digestbyobj(signer->digest_alg->algorithm);
    if (!md) {
        found.faults.push_back(who + " uses a digest unknown here");
        return found;
    }
    if (EVP_MD_get_type(md) == NID_md5)
        found.faults.push_back(who + " uses MD5, a broken digest");
    if (!signer->auth_attr || sk_X509_ATTRIBUTE_num(signer->auth_attr) == 0) {
        found.faults.push_back(who + " signed no attributes");
        return found;
    }
    // The type binds the digest to what it is a digest of.
    ASN1_TYPE* type = contentType ? PKCS7_get_signed_attribute(signer, NID_pkcs9_contentType) : nullptr;
    if (contentType && (!type || type->type != V_ASN1_OBJECT || OBJ_cmp(type->value.object, contentType) != 0))
        found.faults.push_back(who + " signed content of another type");
    if (!Equals(PKCS7_digest_from_attributes(signer->auth_attr), Digest(md, content, size)))
        found.faults.push_back("the content " + who + " signed was changed: its digest is not the one signed");
    unsigned char* encoded = nullptr;
    int length = ASN1_item_i2d((ASN1_VALUE*)signer->auth_attr, &encoded, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
    Owned<unsigned char> attributes(encoded);
    Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
    EVP_PKEY* key = X509_get0_pubkey(found.certificate);
    if (length <= 0 || !key || EVP_DigestVerifyInit(context.get(), nullptr, md, nullptr, key) != 1 ||
        EVP_DigestVerify(context.get(), signer->enc_digest->data, signer->enc_digest->length, encoded, length) != 1)
        found.faults.push_back(who + "'s signature does not hold: it was not made by its certificate's key over "
                                     "what it signed");
    return found;
}

void CheckCertificateSignatures(X509* certificate, STACK_OF(X509) * certs, const std::string& who,
                                std::vector<std::string>& faults)
{
    for (int depth = 0; certificate && depth < MAX_CHAIN; ++depth) {
        X509* issuer = nullptr;
        for (int i = 0; i < sk_X509_num(certs) && !issuer; ++i)
            if (X509_check_issued(sk_X509_value(certs, i), certificate) == X509_V_OK)
                issuer = sk_X509_value(certs, i);
        // A certificate whose signature does not hold is no longer issued by
        // anyone, as its issuer's name may still say: look by name alone.
        for (int i = 0; i < sk_X509_num(certs) && !issuer; ++i)
            if (!X509_NAME_cmp(X509_get_subject_name(sk_X509_value(certs, i)), X509_get_issuer_name(certificate)))
                issuer = sk_X509_value(certs, i);
        if (!issuer)
            return;
        EVP_PKEY* key = X509_get0_pubkey(issuer);
        if (!key || X509_verify(certificate, key) != 1) {
            faults.push_back(who + "'s certificate " + SubjectText(certificate) +
                             " was changed: its issuer's signature over it does not hold");
            return;
        }
        if (issuer == certificate)
            return;
        certificate = issuer;
    }
}

TimestampFinding CheckTimestamp(PKCS7_SIGNER_INFO* signer, STACK_OF(X509) * certs)
{
    TimestampFinding found;
    Owned<ASN1_OBJECT> rfc3161(OBJ_txt2obj(RFC3161_TIMESTAMP_OID, 1));
    Owned<ASN1_OBJECT> counter(OBJ_nid2obj(NID_pkcs9_countersignature));
    if (ASN1_TYPE* value = Attribute(signer->unauth_attr, rfc3161.get())) {
        found.present = true;
        CheckRfc3161(found, value, signer->enc_digest);
    } else if (ASN1_TYPE* value = Attribute(signer->unauth_attr, counter.get())) {
        found.present = true;
        CheckCountersignature(found, value, signer->enc_digest, certs);
    }
    if (found.present && found.certificate)
        CheckCertificateSignatures(found.certificate, found.certs, "its timestamp's signer", found.faults);
    if (found.present && found.faults.empty())
        found.text = TimeText(found.time) + " by " + SubjectText(found.certificate);
    return found;
}

bool TimeOf(const ASN1_TIME* time, time_t& at)
{
    struct tm parts;
    if (!time || !ASN1_TIME_to_tm(time, &parts))
        return false;
    at = timegm(&parts);
    return true;
}

std::string TimeText(time_t at)
{
    struct tm parts;
    char text[32];
    gmtime_r(&at, &parts);
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

// "CN=Société, O=A, B": each attribute of the subject in the
// certificate's order, its value in UTF-8 as the certificate says it,
// nothing escaped but control characters, which a terminal would act on
// (shown as \xNN).
std::string SubjectText(X509* certificate)
{
    const X509_NAME* name = X509_get_subject_name(certificate);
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
