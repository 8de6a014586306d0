"""A small Authenticode checker of its own, for the tests: it reads the PE
headers, the certificate table and the PKCS#7 with a DER walker written
here, and checks with Debian's python3-cryptography (no OpenSSL code of
instkit's): the table holds nothing but the signature, the file's digest,
the signer's content type, messageDigest and signature over its
attributes, its certificate's purpose, the certificates' own signatures
where their issuer is at hand, their dates, no MD5, and every nested
signature alike. It also gives the offsets of the parts a forgery changes."""

import datetime
import hashlib
import struct

from cryptography import x509
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import padding

OID_CONTENT_TYPE = "1.2.840.113549.1.9.3"
OID_MESSAGE_DIGEST = "1.2.840.113549.1.9.4"
OID_INDIRECT_DATA = "1.3.6.1.4.1.311.2.1.4"
OID_NESTED_SIGNATURE = "1.3.6.1.4.1.311.2.4.1"
DIGESTS = {"1.2.840.113549.2.5": "md5", "1.3.14.3.2.26": "sha1", "2.16.840.1.101.3.4.2.1": "sha256",
           "2.16.840.1.101.3.4.2.2": "sha384", "2.16.840.1.101.3.4.2.3": "sha512"}
HASHES = {"md5": hashes.MD5, "sha1": hashes.SHA1, "sha256": hashes.SHA256, "sha384": hashes.SHA384,
          "sha512": hashes.SHA512}


class Fault(Exception):
    pass


class Node:
    """One DER value of data: its tag, where it starts, where its content starts and ends."""

    def __init__(self, data, start, limit):
        if start + 2 > limit:
            raise Fault("DER value cut short")
        self.data, self.start, self.tag = data, start, data[start]
        length, at = data[start + 1], start + 2
        if length & 0x80:
            count = length & 0x7F
            length = int.from_bytes(data[at:at + count], "big")
            at += count
        self.content, self.end = at, at + length
        if self.end > limit:
            raise Fault("DER value longer than what holds it")

    def children(self):
        nodes, at = [], self.content
        while at < self.end:
            nodes.append(Node(self.data, at, self.end))
            at = nodes[-1].end
        return nodes

    def value(self):
        return self.data[self.content:self.end]

    def whole(self):
        return self.data[self.start:self.end]

    def oid(self):
        body = self.value()
        parts = [body[0] // 40, body[0] % 40]
        n = 0
        for b in body[1:]:
            n = (n << 7) | (b & 0x7F)
            if not b & 0x80:
                parts.append(n)
                n = 0
        return ".".join(map(str, parts))


def pe_layout(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x10B:
        raise Fault("not a PE32 image")
    directory = optional + 96
    table_offset, table_size = struct.unpack_from("<II", data, directory + 4 * 8)
    return {"checksum": optional + 64, "entry": directory + 4 * 8, "table": table_offset, "table_size": table_size}


def authenticode_digest(data, name, layout=None):
    layout = layout or pe_layout(data)
    end = layout["table"] if layout["table_size"] else len(data)
    h = hashlib.new(name)
    h.update(data[:layout["checksum"]])
    h.update(data[layout["checksum"] + 4:layout["entry"]])
    h.update(data[layout["entry"] + 8:end])
    return h.digest()


def certificate_table(data):
    """The PKCS#7 of the image as a Node, after checking that the table holds nothing else."""
    layout = pe_layout(data)
    offset, size = layout["table"], layout["table_size"]
    if not size:
        raise Fault("unsigned")
    if offset + size != len(data):
        raise Fault("the certificate table does not end the file")
    length, revision, kind = struct.unpack_from("<IHH", data, offset)
    if (revision, kind) != (0x200, 2) or length > size:
        raise Fault("not an Authenticode certificate table")
    p7 = Node(data, offset + 8, offset + length)
    used = p7.end - offset
    if size != (used + 7) // 8 * 8 or any(data[p7.end:offset + size]):
        raise Fault("bytes besides the signature in the certificate table")
    return p7


def signed_data(content_info):
    return content_info.children()[1].children()[0]


def signatures(data):
    """Each signature of the image, the outer first: a dict of its parts as Nodes."""
    found = []

    def walk(content_info):
        sd = signed_data(content_info).children()
        spc = sd[2].children()[1].children()[0]
        certs = [n for n in sd if n.tag == 0xA0]
        certificates = [c.whole() for c in certs[0].children()] if certs else []
        signer = sd[-1].children()[0].children()
        parts = {"spc": spc, "certificates": certificates, "issuer_serial": signer[1], "digest_algorithm": signer[2],
                 "attributes": next(n for n in signer if n.tag == 0xA0),
                 "signature": next(n for n in signer if n.tag == 0x04)}
        found.append(parts)
        for unsigned in [n for n in signer if n.tag == 0xA1]:
            for attribute in unsigned.children():
                oid, values = attribute.children()
                if oid.oid() == OID_NESTED_SIGNATURE:
                    for nested in values.children():
                        walk(nested)

    walk(certificate_table(data))
    return found


def check_signature(data, parts, now):
    spc_digest_info = parts["spc"].children()[1]
    algorithm, stored = spc_digest_info.children()
    name = DIGESTS.get(algorithm.children()[0].oid())
    if name in (None, "md5"):
        raise Fault("the file's digest is MD5 or unknown")
    if stored.value() != authenticode_digest(data, name):
        raise Fault("the file's digest does not match")
    signer_name = DIGESTS.get(parts["digest_algorithm"].children()[0].oid())
    if signer_name in (None, "md5"):
        raise Fault("the signer's digest is MD5 or unknown")
    certificates = [x509.load_der_x509_certificate(c) for c in parts["certificates"]]
    issuer, serial = parts["issuer_serial"].children()
    serial_number = int.from_bytes(serial.value(), "big", signed=True)
    signer = [c for c in certificates if c.serial_number == serial_number and c.issuer.public_bytes() == issuer.whole()]
    if not signer:
        raise Fault("the signer's certificate is missing")
    signer = signer[0]
    try:
        purposes = signer.extensions.get_extension_for_class(x509.ExtendedKeyUsage).value
        if x509.oid.ExtendedKeyUsageOID.CODE_SIGNING not in purposes:
            raise Fault("the signer's certificate is not for signing code")
    except x509.ExtensionNotFound:
        pass
    attributes = parts["attributes"]
    values_of = {oid.oid(): values.children() for oid, values in (a.children() for a in attributes.children())}
    if [v.oid() for v in values_of.get(OID_CONTENT_TYPE, [])] != [OID_INDIRECT_DATA]:
        raise Fault("the signer signed content of another type")
    message_digest = [v.value() for v in values_of.get(OID_MESSAGE_DIGEST, [])]
    if message_digest != [hashlib.new(signer_name, parts["spc"].value()).digest()]:
        raise Fault("the messageDigest does not match the signed content")
    # The attributes are signed as a SET, not as the [0] they are stored as.
    signed = b"\x31" + attributes.whole()[1:]
    try:
        signer.public_key().verify(parts["signature"].value(), signed, padding.PKCS1v15(), HASHES[signer_name]())
    except Exception:
        raise Fault("the signer's signature does not hold")
    certificate = signer
    for _ in range(8):
        issuers = [c for c in certificates if c.subject == certificate.issuer]
        if not issuers:
            break
        try:
            issuers[0].public_key().verify(certificate.signature, certificate.tbs_certificate_bytes,
                                           padding.PKCS1v15(), certificate.signature_hash_algorithm)
        except Exception:
            raise Fault("a certificate's issuer signature does not hold")
        if issuers[0] == certificate:
            break
        certificate = issuers[0]
    if not signer.not_valid_before <= now <= signer.not_valid_after:
        raise Fault("the signer's certificate is not valid now")


def check(path):
    """None when every signature of the file holds, else what does not."""
    data = open(path, "rb").read()
    now = datetime.datetime.utcnow()
    try:
        for parts in signatures(data):
            check_signature(data, parts, now)
    except (Fault, IndexError, ValueError, struct.error, StopIteration) as fault:
        return str(fault) or type(fault).__name__
    return None
