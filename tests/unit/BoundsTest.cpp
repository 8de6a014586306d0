// The exact limits of the readers of untrusted input: each case is read at
// its limit, where it must be taken, and one step past it, where it must be
// refused, so that a limit moved by one (a > for a >=, a size one short)
// fails here.
#include "BrandingTestFiles.h"
#include "EntryName.h"
#include "EntryNameRule.h"
#include "InstkitRun.h"
#include "PayloadCheck.h"
#include "PeSignature.h"
#include "PeTestImage.h"
#include "ProductVersion.h"
#include "ResourceSection.h"
#include "VersionResource.h"

#include "BrandingBlock.h"

#include <openssl/evp.h>

#include <functional>

using namespace pe_test;

namespace {

// What a reader says of its input: "" when it takes it, else why not.
using Reading = std::function<std::string(unsigned step)>;

struct Limit {
    const char* what;
    Reading read;          // step 0: at the limit; step 1 (or the case's own step): past it
    unsigned past;         // the step that goes past the limit
    std::string refusal;   // a part of what the reader says past it
};

void ExpectLimits(const std::vector<Limit>& limits)
{
    for (const Limit& limit : limits) {
        EXPECT_EQ("", limit.read(0)) << limit.what << ", at the limit";
        std::string past = limit.read(limit.past);
        EXPECT_NE("", past) << limit.what << ", past the limit";
        EXPECT_NE(std::string::npos, past.find(limit.refusal)) << limit.what << ": " << past;
    }
}

std::string FaultOf(const std::function<void()>& read)
{
    try {
        read();
        return "";
    } catch (const std::exception& fault) {
        return fault.what();
    }
}

// The file offset of the first leaf of a stub's resource directory: the
// root, two type tables and two name tables of one entry each before it.
size_t FirstLeaf(const Bytes& stub) { return ReadPeLayout(stub).sections[1].rawOffset + 32 + 4 * 24; }

// The resource data of the stub's first leaf, made size bytes long.
std::string ResourceDataOfSize(uint32_t size)
{
    Bytes stub = MakeStub();
    Put32(stub, FirstLeaf(stub) + 4, size);
    return FaultOf([&] { ReadResources(stub, ReadPeLayout(stub)); });
}

// The bytes from the first leaf's data to the end of its section as
// the loader maps it (the section's virtual size).
uint32_t RoomOfFirstLeaf()
{
    Bytes stub = MakeStub();
    PeLayout layout = ReadPeLayout(stub);
    const PeSection& section = layout.sections[1];
    return section.virtualAddress + section.virtualSize - Get32(stub, FirstLeaf(stub));
}

// A stub with a certificate table of 16 bytes at its end, after the last
// section's data, whose raw size reaches `into` bytes into the table.
Bytes WithCertificateTable(unsigned into)
{
    Bytes image = MakeStub();
    uint32_t table = (uint32_t)image.size();
    image.resize(image.size() + 16, 0xA5);
    Put32(image, OPTIONAL_HEADER + 96 + 4 * 8, table);
    Put32(image, OPTIONAL_HEADER + 96 + 4 * 8 + 4, 16);
    size_t lastHeader = SECTION_TABLE + 40 * 1;
    Put32(image, lastHeader + 16, Get32(image, lastHeader + 16) + into);
    return image;
}

// The offset in data of the block whose key is the UTF-16 text of key.
size_t BlockWithKey(const Bytes& data, const std::string& key)
{
    Bytes wide;
    for (char c : key)
        wide.insert(wide.end(), {(unsigned char)c, 0});
    auto at = std::search(data.begin(), data.end(), wide.begin(), wide.end());
    return at == data.end() ? 0 : (size_t)(at - data.begin()) - 6;
}

std::string VersionRead(const Bytes& data)
{
    VersionFields fields;
    return ReadVersionResource(data.data(), data.size(), fields) ? "" : "not a version resource";
}

Bytes SomeVersion()
{
    VersionFields fields;
    fields.version[0] = 3;
    fields.strings = {{"CompanyName", "Keltermax"}, {"ProductVersion", "3.0"}};
    return BuildVersionResource(fields);
}

// A branding file of one PN entry of `body` bytes that says it has
// `length` bytes, read as the installer reads it.
std::string BrandingRead(size_t length, size_t body)
{
    Bytes file = BrandingFile({Entry("PN", (unsigned)length, std::string(body, 'v'))});
    BrandingProfile profile;
    BrandingFileStatus status = profile.ReadBrandingBytes(file.data(), file.size());
    return status == BRANDING_FILE_READ        ? ""
           : status == BRANDING_FILE_CUT_SHORT ? "cut short"
           : status == BRANDING_FILE_BAD_LENGTH ? "bad length"
                                                : "another fault";
}

std::string NameRead(const std::string& name)
{
    return CheckEntryName(name.c_str(), (int)name.size()) == ENTRY_NAME_PLAIN ? "" : "refused";
}

std::string NamesRead(const std::vector<std::string>& names)
{
    return FaultOf([&] {
        EntryNameSet set;
        for (const std::string& name : names)
            set.Add(name, "'" + name + "'");
    });
}

// An installer as far as verify reads it without archives: a branding
// block of the size given (unfilled, then zeros) and the check values of
// no archives.
Bytes InstallerWithBlockOf(size_t size)
{
    Bytes block(size, 0);
    FillUnbrandedBlock(block.data());
    Bytes check(PAYLOAD_CHECK_SIZE);
    FormatPayloadCheck(PayloadCheckValues{0, 0}, check.data());
    std::vector<Resource> resources = {Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(129), 0x409, block),
                                       Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(132), 0x409, check)};
    return MakeImage({{".text", Bytes(300, 0xC3), false}, {".rsrc", Bytes(), true}},
                     [&](uint32_t address) { return BuildResourceSection(resources, address); });
}

}

TEST(Bounds, EachReaderTakesItsLimitAndRefusesOneStepPast)
{
    ScratchFolder scratch;
    ExpectLimits({
        {"resource data ending at its section's end, then one byte past",
         [](unsigned step) { return ResourceDataOfSize(RoomOfFirstLeaf() + step); }, 1,
         "has resource data reaching past the end of its section"},
        {"a section ending where the certificate table starts, then on its first byte",
         [](unsigned step) { return FaultOf([&] { WithoutSignature(WithCertificateTable(step)); }); }, 1,
         "has a signature (certificate table) inside the data of its sections"},
        {"the version resource's root as long as its bytes, then two bytes longer",
         [](unsigned step) {
             Bytes data = SomeVersion();
             Put16(data, 0, (uint32_t)data.size() + step);
             return VersionRead(data);
         },
         2, "not a version resource"},
        {"the last string of the version's table ending with the table, then two bytes past it",
         [](unsigned step) {
             Bytes data = SomeVersion();
             size_t string = BlockWithKey(data, "ProductVersion");
             Put16(data, string, data[string] + (data[string + 1] << 8) + step);
             return VersionRead(data);
         },
         2, "not a version resource"},
        {"--version 1.65535, then 1.65536",
         [](unsigned step) {
             ProductVersion version;
             return ParseProductVersion(("1." + std::to_string(65535 + step)).c_str(), version) ? "" : "refused";
         },
         1, "refused"},
        {"a branding value as long as its body, then one byte longer",
         [](unsigned step) { return BrandingRead(20 + step, 20); }, 1, "cut short"},
        {"a branding value of 0x7FFF bytes, then of 0x8000 (its body holds them)",
         [](unsigned step) { return BrandingRead(0x7FFF + step, 0x7FFF + step); }, 1, "bad length"},
        {"an entry name with byte 0x7F, then 0x80",
         [](unsigned step) { return NameRead(std::string("a") + (char)(0x7F + step) + ".dll"); }, 1, "refused"},
        {"[.dll beside {.dll (the bytes after Z and z: no case), then Z.dll beside z.dll",
         [](unsigned step) { return NamesRead({step ? "Z.dll" : "[.dll", step ? "z.dll" : "{.dll"}); }, 1,
         "'z.dll' cannot be an entry's name"},
        {"@.dll beside `.dll (no letters, no case), then A.dll beside a.dll",
         [](unsigned step) { return NamesRead(step ? std::vector<std::string>{"A.dll", "a.dll"}
                                                   : std::vector<std::string>{"@.dll", "`.dll"}); },
         1, "'a.dll' cannot be an entry's name"},
        {"verify: a branding block of 8,192 bytes, then of 8,193",
         [&](unsigned step) {
             std::string installer = scratch.File("block" + std::to_string(step) + ".exe");
             WriteFile(installer, InstallerWithBlockOf(BRANDING_BLOCK_SIZE + step));
             InstkitResult run = RunInstkit({"verify", installer});
             return run.status == 0 ? std::string() : std::to_string(run.status) + ": " + run.err;
         },
         1, "1: instkit verify: '" + scratch.File("block1.exe") +
                "' has a branding block (DataFile 129) of 8193 bytes instead of 8,192."},
    });
}

// The Authenticode digest covers every byte of the image but the header
// checksum, the certificate table's directory entry and the table itself:
// it is the digest of the ranges this test cuts out by its own count, a
// byte at either side of each gap changes it, and a byte of the checksum
// or the table does not. (A byte of the entry moves the table, so the
// known answer holds that gap.)
TEST(Bounds, TheSignatureDigestCoversExactlyTheBytesOutsideItsThreeGaps)
{
    const Bytes image = WithCertificateTable(0);
    const size_t checksum = OPTIONAL_HEADER + 64, entry = OPTIONAL_HEADER + 96 + 4 * 8, table = image.size() - 16;
    auto digest = [](const Bytes& bytes) { return AuthenticodeDigest(bytes, ReadPeLayout(bytes), "sha256"); };

    Bytes expected(32);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    for (auto range : {std::make_pair((size_t)0, checksum), std::make_pair(checksum + 4, entry),
                       std::make_pair(entry + 8, table)})
        EVP_DigestUpdate(context, image.data() + range.first, range.second - range.first);
    EVP_DigestFinal_ex(context, expected.data(), nullptr);
    EVP_MD_CTX_free(context);
    EXPECT_EQ(expected, digest(image));

    struct Byte {
        const char* where;
        size_t at;
        bool counted;
    } bytes[] = {
        {"the byte before the checksum", checksum - 1, true}, {"the checksum's first byte", checksum, false},
        {"the checksum's last byte", checksum + 3, false},    {"the byte after the checksum", checksum + 4, true},
        {"the byte before the entry", entry - 1, true},       {"the byte after the entry", entry + 8, true},
        {"the last byte before the table", table - 1, true},  {"the table's first byte", table, false},
        {"the table's last byte", image.size() - 1, false},
    };
    for (const Byte& b : bytes) {
        Bytes changed = image;
        changed[b.at] ^= 0x01;
        EXPECT_EQ(b.counted, digest(changed) != expected) << b.where;
    }
}
