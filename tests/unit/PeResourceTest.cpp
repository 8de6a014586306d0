#include "PeTestImage.h"
#include "ResourceSection.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using namespace pe_test;

namespace {

const Bytes dialog(40, 'd');
const Bytes manifest{'<', '?', 'x', 'm', 'l', '?', '>'};

std::vector<Resource> StubResources()
{
    return {Make(ResourceKey::Id(5), ResourceKey::Id(102), 0x409, dialog),
            Make(ResourceKey::Id(24), ResourceKey::Id(1), 0x409, manifest)};
}

std::vector<Resource> ReadBack(const Bytes& image) { return ReadResources(image, ReadPeLayout(image)); }

std::string Describe(const Resource& r)
{
    return r.type.Text() + "/" + r.name.Text() + "/" + std::to_string(r.language) + ":" +
           std::string(r.data, r.data + r.size);
}

// The fault's text, or "" when the image reads through.
std::string FaultOf(const Bytes& image)
{
    try {
        ReadBack(image);
        return "";
    } catch (const PeFault& fault) {
        return fault.what();
    }
}

}

TEST(ResourceDirectory, ReadsBackInTheOrderWindowsSearches)
{
    Bytes a{'a'}, b{'b', 'b'}, c(1000, 'c'), d{'d'}, e{'e'}, f{'f'};
    std::vector<Resource> given = {
        Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(131), 0x409, c),
        Make(ResourceKey::Id(24), ResourceKey::Id(1), 0x409, e),
        Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(129), 0x409, a),
        Make(ResourceKey::Id(6), ResourceKey::Name("TEXTS"), 0x407, f),
        Make(ResourceKey::Id(6), ResourceKey::Name("TEXTS"), 0x409, d),
        Make(ResourceKey::Name("ABOUT"), ResourceKey::Id(1), 0, b),
    };
    Bytes image = MakeImage({{".text", Bytes(16, 0x90), false}, {".rsrc", Bytes(), true}},
                            [&](uint32_t address) { return BuildResourceSection(given, address); });
    std::vector<std::string> got;
    for (const Resource& r : ReadBack(image))
        got.push_back(Describe(r));
    // Named types first, by name; then ids ascending; languages ascending.
    EXPECT_EQ((std::vector<std::string>{"ABOUT/1/0:bb", "DATAFILE/129/1033:a", "DATAFILE/131/1033:" + std::string(1000, 'c'),
                                        "6/TEXTS/1031:f", "6/TEXTS/1033:d", "24/1/1033:e"}),
              got);

    // The root table counts its named and its numbered entries apart, as
    // the loader's search needs; each resource's data is 8-byte aligned.
    PeLayout layout = ReadPeLayout(image);
    size_t root = FileOffsetOf(layout, image, layout.sections[1].virtualAddress, 16, "the root");
    EXPECT_EQ(2, image[root + 12]) << "named types";
    EXPECT_EQ(2, image[root + 14]) << "numbered types";
    for (const Resource& r : ReadBack(image))
        EXPECT_EQ(0u, (r.data - image.data() - layout.sections[1].rawOffset) % 8) << Describe(r).substr(0, 20);
    EXPECT_EQ(BuildResourceSection(given, 0x2000), BuildResourceSection(ReadBack(image), 0x2000))
        << "the same resources in another order give the same bytes";
}

TEST(ResourceDirectory, TwoResourcesOfOneNameAndLanguageAreRefused)
{
    Bytes a{'a'};
    try {
        BuildResourceSection({Make(ResourceKey::Id(6), ResourceKey::Id(1), 0, a),
                              Make(ResourceKey::Id(6), ResourceKey::Id(1), 0, a)},
                             0x1000);
        FAIL() << "no fault";
    } catch (const PeFault& fault) {
        EXPECT_STREQ("would hold the resource 6 1 twice in one language", fault.what());
    }
}

TEST(ResourceSection, GrowsAndShrinksTheLastSectionAndMovesNothingElse)
{
    Bytes stub = MakeStub();
    PeLayout layout = ReadPeLayout(stub);
    const PeSection& rsrc = layout.sections[1];
    Bytes payload(100000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = (unsigned char)(i * 7);
    std::vector<Resource> grown = StubResources();
    grown.push_back(Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(131), 0x409, payload));

    Bytes built = ReplaceResources(stub, grown);
    uint32_t size = (uint32_t)BuildResourceSection(grown, rsrc.virtualAddress).size();
    uint32_t raw = AlignUp(size, FILE_ALIGNMENT);
    EXPECT_EQ(rsrc.rawOffset + raw, built.size());
    // Every header byte stays but the fields that follow the section's size.
    Bytes expected(stub.begin(), stub.begin() + rsrc.rawOffset);
    Put32(expected, rsrc.headerOffset + 8, size);
    Put32(expected, rsrc.headerOffset + 16, raw);
    Put32(expected, OPTIONAL_HEADER + 8, Get32(stub, OPTIONAL_HEADER + 8) - rsrc.rawSize + raw);
    Put32(expected, OPTIONAL_HEADER + 56, AlignUp(rsrc.virtualAddress + size, SECTION_ALIGNMENT));
    Put32(expected, OPTIONAL_HEADER + 96 + 2 * 8 + 4, size);
    Put32(expected, layout.checksumOffset, PeChecksum(built, layout.checksumOffset));
    EXPECT_EQ(expected, Bytes(built.begin(), built.begin() + rsrc.rawOffset));
    EXPECT_EQ(payload, Bytes(ReadBack(built)[0].data, ReadBack(built)[0].data + payload.size()));

    // Back to the stub's own resources: the stub's bytes, checksum set.
    Bytes shrunk = ReplaceResources(built, StubResources());
    Bytes stubWithChecksum = stub;
    Put32(stubWithChecksum, layout.checksumOffset, PeChecksum(stub, layout.checksumOffset));
    EXPECT_EQ(stubWithChecksum, shrunk);
}

TEST(ResourceSection, BaseRelocationsAfterTheResourcesMoveWholeToTheirNewEnd)
{
    // A stub linked with relocations: the linker puts them after the resources.
    Bytes relocations(0x30);
    for (size_t i = 0; i < relocations.size(); ++i)
        relocations[i] = (unsigned char)(i * 13 + 1);
    Bytes stub = MakeImage({{".text", Bytes(300, 0xC3), false}, {".rsrc", Bytes(), true}, {".reloc", relocations, false}},
                           [](uint32_t address) { return BuildResourceSection(StubResources(), address); });
    PeLayout layout = ReadPeLayout(stub);
    const PeSection& reloc = layout.sections[2];
    Put32(stub, OPTIONAL_HEADER + 96 + 5 * 8, reloc.virtualAddress);
    Put32(stub, OPTIONAL_HEADER + 96 + 5 * 8 + 4, (uint32_t)relocations.size());
    Bytes payload(100000, 0x5A);
    std::vector<Resource> grown = StubResources();
    grown.push_back(Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(131), 0x409, payload));

    Bytes built = ReplaceResources(stub, grown);
    PeLayout after = ReadPeLayout(built);
    const PeSection& rsrc = after.sections[1];
    const PeSection& moved = after.sections[2];
    EXPECT_EQ(AlignUp(rsrc.virtualAddress + rsrc.virtualSize, SECTION_ALIGNMENT), moved.virtualAddress);
    EXPECT_EQ(rsrc.rawOffset + rsrc.rawSize, moved.rawOffset);
    EXPECT_EQ(moved.rawOffset + moved.rawSize, built.size());
    EXPECT_EQ(moved.virtualAddress, Get32(built, OPTIONAL_HEADER + 96 + 5 * 8)) << "the directory entry follows";
    EXPECT_EQ(relocations, Bytes(built.begin() + moved.rawOffset, built.begin() + moved.rawOffset + relocations.size()));
    EXPECT_EQ(AlignUp(moved.virtualAddress + moved.virtualSize, SECTION_ALIGNMENT), Get32(built, OPTIONAL_HEADER + 56));
    EXPECT_EQ(payload, Bytes(ReadBack(built)[0].data, ReadBack(built)[0].data + payload.size()));

    Bytes stubWithChecksum = stub;
    Put32(stubWithChecksum, layout.checksumOffset, PeChecksum(stub, layout.checksumOffset));
    EXPECT_EQ(stubWithChecksum, ReplaceResources(built, StubResources())) << "back to the stub's own bytes";

    // Relocations that the directory does not name are a section like any other.
    Bytes unnamed = stub;
    Put32(unnamed, OPTIONAL_HEADER + 96 + 5 * 8, 0);
    Put32(unnamed, OPTIONAL_HEADER + 96 + 5 * 8 + 4, 0);
    try {
        ReplaceResources(unnamed, StubResources());
        ADD_FAILURE() << "a section after the resources that is not the relocations: no fault";
    } catch (const PeFault& fault) {
        EXPECT_STREQ("has a section after its resource section", fault.what());
    }
}

TEST(ResourceSection, RefusesAnImageItWouldHaveToMoveOrBreak)
{
    auto build = [](uint32_t address) { return BuildResourceSection(StubResources(), address); };
    Bytes notLast = MakeImage({{".rsrc", Bytes(), true}, {".data", Bytes(8, 1), false}}, build);
    Bytes noResources = MakeImage({{".text", Bytes(8, 1), false}}, build);
    Bytes cut = MakeStub();
    cut.resize(cut.size() - 1);
    // The resource section's data said to start inside the section table,
    // which a new section would overwrite.
    Bytes overHeaders = MakeStub();
    Put32(overHeaders, SECTION_TABLE + 40 + 20, SECTION_TABLE);
    Bytes signature = MakeStub();
    Put32(signature, OPTIONAL_HEADER + 96 + 4 * 8, 0x800);
    Put32(signature, OPTIONAL_HEADER + 96 + 4 * 8 + 4, 0x10);
    Bytes inside = MakeStub();
    Put32(inside, OPTIONAL_HEADER + 96 + 2 * 8, Get32(inside, OPTIONAL_HEADER + 96 + 2 * 8) + 16);
    struct Case {
        const char* what;
        Bytes image;
        std::string fault;
    } cases[] = {
        {"a section after the resources", notLast, "has a section after its resource section"},
        {"no resources", noResources, "has no resource section"},
        {"cut short", cut, "is cut short inside its resource section"},
        {"data over the headers", overHeaders, "has its resource section inside its headers"},
        {"a signature", signature, "is signed: a signature would not hold for a changed program"},
        {"a directory inside a section", inside, "has a resource directory that does not start a section"},
    };
    for (const Case& c : cases) {
        try {
            ReplaceResources(c.image, StubResources());
            ADD_FAILURE() << c.what << ": no fault";
        } catch (const PeFault& fault) {
            EXPECT_EQ(c.fault, fault.what()) << c.what;
        }
    }
}

TEST(ResourceSection, DataReadFromFilesGivesTheBytesOfDataInMemory)
{
    // Two archives between resources held in memory, as a build has them.
    char folder[] = "/tmp/pe-resource-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string setupFile = std::string(folder) + "/setup", productFile = std::string(folder) + "/product";
    Bytes setup(70001), product(3 << 20), block(8192, 'b');
    for (size_t i = 0; i < product.size(); ++i)
        product[i] = (unsigned char)(i * 31 >> 3);
    setup[0] = 's';
    for (const auto& file : {std::make_pair(setupFile, &setup), std::make_pair(productFile, &product)})
        std::ofstream(file.first, std::ios::binary).write((const char*)file.second->data(), (std::streamsize)file.second->size());
    auto resources = [&](bool fromFiles) {
        std::vector<Resource> all = StubResources();
        all.push_back(Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(129), 0x409, block));
        all.push_back(Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(130), 0x409, setup));
        all.push_back(Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(131), 0x409, product));
        if (fromFiles) {
            all[all.size() - 2].data = nullptr;
            all[all.size() - 2].file = setupFile.c_str();
            all.back().data = nullptr;
            all.back().file = productFile.c_str();
        }
        return all;
    };
    Bytes stub = MakeStub();
    EXPECT_TRUE(ReplaceResources(stub, resources(false)) == ReplaceResources(stub, resources(true)));

    // A file shorter than its resource says: a fault naming it, not a
    // section with a hole.
    std::ofstream(productFile, std::ios::binary | std::ios::trunc).write("short", 5);
    try {
        ReplaceResources(stub, resources(true));
        ADD_FAILURE() << "no fault";
    } catch (const std::runtime_error& fault) {
        EXPECT_NE(std::string::npos, std::string(fault.what()).find("'" + productFile + "' is shorter than"))
            << fault.what();
    }
    std::filesystem::remove_all(folder);
}

TEST(ResourceSection, BytesAfterTheLastSectionFollowItToItsNewEnd)
{
    const Bytes overlay = {'o', 'v', 'e', 'r', 'l', 'a', 'y', 0, 1, 2};
    Bytes stub = MakeStub();
    stub.insert(stub.end(), overlay.begin(), overlay.end());
    Bytes payload(5000, 'p');
    std::vector<Resource> grown = StubResources();
    grown.push_back(Make(ResourceKey::Name("DATAFILE"), ResourceKey::Id(131), 0x409, payload));

    Bytes built = ReplaceResources(stub, grown);
    PeLayout layout = ReadPeLayout(built);
    const PeSection& rsrc = layout.sections[1];
    EXPECT_EQ(rsrc.rawOffset + rsrc.rawSize + overlay.size(), built.size());
    EXPECT_EQ(overlay, Bytes(built.end() - overlay.size(), built.end()));
    EXPECT_EQ(PeChecksum(built, layout.checksumOffset), Get32(built, layout.checksumOffset));
    Bytes back = ReplaceResources(built, StubResources());
    EXPECT_EQ(overlay, Bytes(back.end() - overlay.size(), back.end()));
    EXPECT_EQ(stub.size(), back.size());
}

TEST(PeImage, ASignatureIsTakenOffWholeOrRefused)
{
    const uint32_t entry = OPTIONAL_HEADER + 96 + 4 * 8;
    Bytes stub = MakeStub();
    size_t end = stub.size();
    Bytes overlay = {'o', 'v', 0, 0, 0, 0, 0, 0};
    Bytes table = {16, 0, 0, 0, 0, 2, 2, 0, 'p', 'k', 'c', 's', '#', '7', 0, 0};
    Bytes signedImage = stub;
    signedImage.insert(signedImage.end(), overlay.begin(), overlay.end());
    signedImage.insert(signedImage.end(), table.begin(), table.end());
    Put32(signedImage, entry, (uint32_t)(end + overlay.size()));
    Put32(signedImage, entry + 4, (uint32_t)table.size());

    PeCertificateTable found = CertificateTable(signedImage, ReadPeLayout(signedImage));
    EXPECT_EQ(end + overlay.size(), found.offset);
    EXPECT_EQ(table.size(), found.size);
    // Off: the table and its entry gone, the overlay kept, the checksum
    // reckoned anew; then the image can take new resources.
    Bytes unsigned_ = WithoutSignature(signedImage);
    Bytes expected = stub;
    expected.insert(expected.end(), overlay.begin(), overlay.end());
    PeLayout layout = ReadPeLayout(expected);
    Put32(expected, layout.checksumOffset, PeChecksum(expected, layout.checksumOffset));
    EXPECT_EQ(expected, unsigned_);
    EXPECT_NO_THROW(ReplaceResources(unsigned_, StubResources()));
    EXPECT_EQ(stub, WithoutSignature(stub)) << "an unsigned image stays as it is";

    auto withEntry = [&](uint32_t offset, uint32_t size) {
        Bytes copy = signedImage;
        Put32(copy, entry, offset);
        Put32(copy, entry + 4, size);
        return copy;
    };
    Bytes trailing = signedImage;
    trailing.push_back(0);
    struct Case {
        const char* what;
        Bytes image;
        std::string fault;
    } cases[] = {
        {"past the end", withEntry((uint32_t)signedImage.size() - 8, 16),
         "has a signature (certificate table) reaching past the end of the file"},
        {"bytes after it", trailing, "has bytes after its signature (certificate table)"},
        {"the whole file", withEntry(0, (uint32_t)signedImage.size()), "has a signature (certificate table) inside its headers"},
        {"inside a section", withEntry(layout.sections[1].rawOffset, (uint32_t)(signedImage.size() - layout.sections[1].rawOffset)),
         "has a signature (certificate table) inside the data of its sections"},
    };
    for (const Case& c : cases) {
        try {
            WithoutSignature(c.image);
            ADD_FAILURE() << c.what << ": no fault";
        } catch (const PeFault& fault) {
            EXPECT_EQ(c.fault, fault.what()) << c.what;
        }
    }
}

TEST(ResourceDirectory, ManyLongNamesSharingTheirBytesAreRefusedNotCopied)
{
    // 32,000 resources of one type, all named by the same string of 65,535
    // units: a file of about 1.2 MB whose names, copied for each resource,
    // would take 4 GB.
    const uint32_t count = 32000, length = 65535;
    const uint32_t types = 24, languages = types + 16 + 8 * count, leaf = languages + 24 * count, name = leaf + 16;
    Bytes image = MakeImage({{".text", Bytes(8, 1), false}, {".rsrc", Bytes(), true}}, [&](uint32_t address) {
        Bytes section(name + 2 + 2 * length, 'n');
        std::fill(section.begin(), section.begin() + name, 0);
        Put16(section, 14, 1);
        Put32(section, 16, 10);
        Put32(section, 20, 0x80000000u | types);
        Put16(section, types + 12, (uint16_t)count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t table = languages + 24 * i;
            Put32(section, types + 16 + 8 * i, 0x80000000u | name);
            Put32(section, types + 16 + 8 * i + 4, 0x80000000u | table);
            Put16(section, table + 14, 1);
            Put32(section, table + 16, 0x409);
            Put32(section, table + 20, leaf);
        }
        Put32(section, leaf, address + leaf);
        Put16(section, name, (uint16_t)length);
        return section;
    });
    ASSERT_LT(image.size(), 1300000u);
    EXPECT_EQ("has a resource directory whose names take more room than the whole file", FaultOf(image));
}

TEST(PeImage, ChecksumOfKnownBytes)
{
    // Words 0x0201 and 0x0003 (the odd byte padded), plus the length 3.
    EXPECT_EQ(0x0207u, PeChecksum(Bytes{1, 2, 3}, 100));
    // The checksum field counts as zero; the carry of 0xFFFF + 2 folds
    // back in.
    EXPECT_EQ(0x0002u + 8, PeChecksum(Bytes{0xFF, 0xFF, 9, 9, 9, 9, 2, 0}, 2));
}

TEST(PeImage, DamagedImagesAreNamedFaults)
{
    Bytes stub = MakeStub();
    PeLayout layout = ReadPeLayout(stub);
    uint32_t root = layout.sections[1].rawOffset;
    // The root, two type tables and two name tables of one entry each.
    uint32_t firstLeaf = root + 32 + 4 * 24;
    auto with = [&](size_t at, uint32_t value) {
        Bytes copy = stub;
        Put32(copy, at, value);
        return copy;
    };
    Bytes notMz = stub;
    notMz[0] = 'X';
    struct Case {
        const char* what;
        Bytes image;
        std::string fault;
    } cases[] = {
        {"not MZ", notMz, "is not a Windows program: it does not start with \"MZ\""},
        {"no PE header", with(0x3C, 0x40), "is not a Windows program: it has no PE header"},
        {"PE header past the end", with(0x3C, 0x7FFFFFF0), "is cut short"},
        {"PE32+", with(OPTIONAL_HEADER, 0x20B), "is not a 32-bit Windows program (PE32)"},
        {"cut inside the section table", Bytes(stub.begin(), stub.begin() + SECTION_TABLE + 50),
         "is cut short inside its section table"},
        {"cut inside the resources", Bytes(stub.begin(), stub.begin() + root + 20), "is cut short inside the resource directory"},
        {"a table that loops", with(root + 16 + 4, 0x80000000), "has a resource directory whose tables loop"},
        {"a table outside the section", with(root + 16 + 4, 0x80100000),
         "has a resource directory whose table lies outside its section"},
        {"a name outside the section", with(root + 16, 0x80100000),
         "has a resource directory whose name lies outside its section"},
        {"data where a table belongs", with(root + 16 + 4, 0x10), "has a resource directory with data where a table belongs"},
        {"resource data outside the sections", with(firstLeaf, 0x900000),
         "has resource data outside its sections"},
        {"resource data past its section", with(firstLeaf + 4, 0x10000),
         "has resource data reaching past the end of its section"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fault, FaultOf(c.image)) << c.what;

    // Cut anywhere, the image reads through or is a fault, never more.
    for (size_t length = 0; length < stub.size(); length += 3)
        FaultOf(Bytes(stub.begin(), stub.begin() + length));
}
