// The resource writer over the probe: the same resources written back, a larger and a
// smaller archive, an icon group replaced, the layouts it refuses, and what a rewritten
// image keeps of the old one.
#include <gtest/gtest.h>

#include <algorithm>

#include "pe_test_support.h"
#include "tools/pe/pe_resources.h"

namespace pe_test {
namespace {

pe::TImage Probe() { return pe::TImage::Read(ProbeImage(), "probe.exe"); }

void ExpectSameResources(const std::vector<pe::TResource>& a, const std::vector<pe::TResource>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].type.Text() + "/" + a[i].name.Text());
        EXPECT_TRUE(a[i].type.Matches(b[i].type));
        EXPECT_TRUE(a[i].name.Matches(b[i].name));
        EXPECT_EQ(a[i].language, b[i].language);
        EXPECT_EQ(a[i].data, b[i].data);
    }
}

// A section's raw bytes, by name.
std::string SectionBytes(const pe::TImage& image, const std::string& bytes, const std::string& name) {
    for (const pe::TSection& s : image.Sections())
        if (s.name == name) return bytes.substr(s.rawOffset, s.rawSize);
    return {};
}

const pe::TSection& SectionNamed(const pe::TImage& image, const std::string& name) {
    return *std::find_if(image.Sections().begin(), image.Sections().end(),
                         [&](const pe::TSection& s) { return s.name == name; });
}

TEST(PeWriter, WritesTheSameResourcesBackAndKeepsEveryOtherSection) {
    const std::string before = ProbeImage();
    const pe::TImage image = Probe();
    const std::string after = pe::WithResources(image, pe::TResourceSet(image.Resources()));
    const pe::TImage again = pe::TImage::Read(after, "rewritten.exe");
    ExpectSameResources(image.Resources(), again.Resources());
    ASSERT_EQ(again.Sections().size(), image.Sections().size());
    for (const pe::TSection& s : image.Sections()) {
        SCOPED_TRACE(s.name);
        if (s.name != ".rsrc") {
            EXPECT_EQ(SectionBytes(again, after, s.name), SectionBytes(image, before, s.name));
        }
    }
    EXPECT_EQ(pe::ComputeChecksum(after, again.ChecksumOffset()), again.Checksum());
    // The same input gives the same bytes; and written again from its own reading, too.
    EXPECT_EQ(pe::WithResources(image, pe::TResourceSet(image.Resources())), after);
    EXPECT_EQ(pe::WithResources(again, pe::TResourceSet(again.Resources())), after);
}

class PeWriterArchive : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PeWriterArchive, ReplacesTheArchiveAndMovesTheRelocations) {
    const std::string before = ProbeImage();
    const pe::TImage image = Probe();
    pe::TResourceSet set(image.Resources());
    std::string payload(GetParam(), '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + i / 251);
    const std::uint16_t language = set.Find(pe::Name("ARCHIVE"), pe::Name("DATA"))->language;
    set.Put(pe::Name("ARCHIVE"), pe::Name("DATA"), payload);
    const std::string after = pe::WithResources(image, set);
    const pe::TImage again = pe::TImage::Read(after, "rewritten.exe");

    const pe::TResourceEntry* archive = again.Find(pe::Name("ARCHIVE"), pe::Name("DATA"));
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(again.Data(*archive), payload);
    EXPECT_EQ(archive->language, language);
    EXPECT_EQ(archive->offset % 8, 0u);
    // Nothing else of the resources changed.
    EXPECT_EQ(again.Data(*again.Find(pe::Id(pe::kRtRcData), pe::Name("PRODUCT"))),
              image.Data(*image.Find(pe::Id(pe::kRtRcData), pe::Name("PRODUCT"))));

    // .reloc follows the new .rsrc at the next section boundary, its bytes unchanged, and
    // its directory with it; the image's size covers it.
    const pe::TSection& rsrc = SectionNamed(again, ".rsrc");
    const pe::TSection& reloc = SectionNamed(again, ".reloc");
    const std::uint32_t align = again.SectionAlignment();
    EXPECT_EQ(rsrc.virtualSize, again.Directory(pe::kDirResources).size);
    EXPECT_EQ(reloc.virtualAddress, (rsrc.virtualAddress + rsrc.virtualSize + align - 1) / align * align);
    EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize);
    EXPECT_EQ(rsrc.rawSize % again.FileAlignment(), 0u);
    EXPECT_EQ(SectionBytes(again, after, ".reloc"), SectionBytes(image, before, ".reloc"));
    EXPECT_EQ(again.Directory(pe::kDirRelocations).address - reloc.virtualAddress,
              image.Directory(pe::kDirRelocations).address - SectionNamed(image, ".reloc").virtualAddress);
    EXPECT_EQ(again.Directory(pe::kDirRelocations).size, image.Directory(pe::kDirRelocations).size);
    const auto optional = static_cast<std::size_t>(again.Offsets().optional);
    EXPECT_EQ(Get32(after, optional + 56), (reloc.virtualAddress + reloc.virtualSize + align - 1) / align * align);
    // SizeOfInitializedData changes by what .rsrc's raw size did.
    EXPECT_EQ(Get32(after, optional + 8) - Get32(before, static_cast<std::size_t>(image.Offsets().optional) + 8),
              rsrc.rawSize - SectionNamed(image, ".rsrc").rawSize);
    EXPECT_EQ(after.size(), static_cast<std::size_t>(reloc.rawOffset) + reloc.rawSize);
    EXPECT_EQ(pe::ComputeChecksum(after, again.ChecksumOffset()), again.Checksum());
}

// Smaller than the probe's archive, empty, larger than its whole resource section, and
// of several MB.
INSTANTIATE_TEST_SUITE_P(Sizes, PeWriterArchive, ::testing::Values(10u, 0u, 70000u, 5u * 1024 * 1024 + 3));

TEST(PeWriter, OrdersNamedEntriesByUpperCaseNameThenNumbersAtEveryLevel) {
    const pe::TImage image = Probe();
    pe::TResourceSet set({});
    const auto put = [&](pe::TResourceId type, pe::TResourceId name, std::uint16_t language) {
        set.Put(std::move(type), std::move(name), language, type.Text() + name.Text());
    };
    put(pe::Id(10), pe::Id(7), 0x409);
    put(pe::TResourceId{0, u"zeta"}, pe::Id(2), 0x409);
    put(pe::Id(3), pe::Id(1), 0x409);
    put(pe::Id(10), pe::TResourceId{0, u"b"}, 0x409);
    put(pe::Name("ALPHA"), pe::Id(1), 0x409);
    put(pe::Id(10), pe::Name("A"), 0x407);
    put(pe::Id(10), pe::Name("A"), 0x009);
    put(pe::Id(10), pe::Id(3), 0x409);
    const pe::TImage again = pe::TImage::Read(pe::WithResources(image, set), "ordered.exe");
    std::vector<std::string> order;
    for (const pe::TResourceEntry& e : again.ResourceEntries())
        order.push_back(e.type.Text() + "/" + e.name.Text() + "/" + std::to_string(e.language));
    EXPECT_EQ(order, (std::vector<std::string>{"ALPHA/#1/1033", "ZETA/#2/1033", "#3/#1/1033", "#10/A/9",
                                               "#10/A/1031", "#10/B/1033", "#10/#3/1033", "#10/#7/1033"}));
}

TEST(PeResourceSet, PutKeepsTheLanguageOfWhatItReplacesAndGivesNewOnesTheSets) {
    pe::TResourceSet set({{pe::Id(16), pe::Id(1), 0x407, "v"},
                          {pe::Id(10), pe::Name("X"), 0x407, "de"},
                          {pe::Id(10), pe::Name("X"), 0x40C, "fr"}});
    set.Put(pe::Id(10), pe::Name("x"), "new");
    ASSERT_EQ(set.All().size(), 2u);  // the other language of X is gone
    EXPECT_EQ(set.Find(pe::Id(10), pe::Name("X"))->language, 0x407);
    EXPECT_EQ(set.Find(pe::Id(10), pe::Name("X"))->data, "new");
    set.Put(pe::Id(10), pe::Name("PRODUCT"), "p");
    EXPECT_EQ(set.Find(pe::Id(10), pe::Name("PRODUCT"))->language, 0x407);
    set.Remove(pe::Id(10), pe::Name("X"));
    EXPECT_EQ(set.Find(pe::Id(10), pe::Name("X")), nullptr);
    pe::TResourceSet empty({});
    empty.Put(pe::Id(24), pe::Id(1), "m");
    EXPECT_EQ(empty.Find(pe::Id(24), pe::Id(1))->language, pe::kDefaultLanguage);
}

// An .ico of `sizes.size()` images, each of that many bytes (their content is no
// picture: the writer copies them as they are).
std::string Icon(const std::vector<std::uint32_t>& sizes) {
    std::string ico(6 + 16 * sizes.size(), '\0');
    Set16(ico, 2, 1);
    Set16(ico, 4, static_cast<std::uint16_t>(sizes.size()));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::size_t e = 6 + 16 * i;
        ico[e] = static_cast<char>(16 << i);  // width
        ico[e + 1] = static_cast<char>(16 << i);
        Set16(ico, e + 4, 1);
        Set16(ico, e + 6, 32);
        Set32(ico, e + 8, sizes[i]);
        Set32(ico, e + 12, static_cast<std::uint32_t>(ico.size()));
        ico += std::string(sizes[i], static_cast<char>('a' + i));
    }
    return ico;
}

std::vector<std::uint16_t> IconIds(const pe::TImage& image) {
    std::vector<std::uint16_t> ids;
    for (const pe::TResourceEntry& e : image.ResourceEntries())
        if (e.type.Matches(pe::Id(pe::kRtIcon))) ids.push_back(e.name.id);
    return ids;
}

TEST(PeResourceSet, IconGroupReplacesTheOldGroupAndItsIcons) {
    const pe::TImage image = Probe();
    ASSERT_EQ(IconIds(image), (std::vector<std::uint16_t>{1, 2, 3}));  // quillon.ico's three pictures
    pe::TResourceSet set(image.Resources());
    set.PutIconGroup(pe::Id(1), Icon({40, 70}));
    const pe::TImage again = pe::TImage::Read(pe::WithResources(image, set), "icon.exe");
    EXPECT_EQ(IconIds(again), (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(again.Data(*again.Find(pe::Id(pe::kRtIcon), pe::Id(2))), std::string(70, 'b'));
    const std::string group = again.Data(*again.Find(pe::Id(pe::kRtGroupIcon), pe::Id(1)));
    ASSERT_EQ(group.size(), 6u + 14 * 2);
    EXPECT_EQ(Get16(group, 4), 2);
    EXPECT_EQ(static_cast<std::uint8_t>(group[6 + 14]), 32);  // the second picture's width
    EXPECT_EQ(Get32(group, 6 + 14 + 8), 70u);                 // its size
    EXPECT_EQ(Get16(group, 6 + 14 + 12), 2);                  // and its RT_ICON
}

TEST(PeResourceSet, IconGroupNumbersPastTheIconsOfOtherGroups) {
    const pe::TImage image = Probe();
    pe::TResourceSet set(image.Resources());
    set.PutIconGroup(pe::Name("SECOND"), Icon({5, 6}));
    EXPECT_NE(set.Find(pe::Id(pe::kRtGroupIcon), pe::Id(1)), nullptr);  // the first group stays
    const std::string group = set.Find(pe::Id(pe::kRtGroupIcon), pe::Name("SECOND"))->data;
    EXPECT_EQ(Get16(group, 6 + 12), 4);
    EXPECT_EQ(Get16(group, 6 + 14 + 12), 5);
}

TEST(PeResourceSet, RefusesIconFilesThatAreNone) {
    std::string outside = Icon({10});
    Set32(outside, 6 + 12, 0xFFFFFFF8u);
    std::string wrapping = Icon({10});
    Set32(wrapping, 6 + 8, 0xFFFFFFFFu);
    std::string cursor = Icon({10});
    Set16(cursor, 2, 2);
    std::string secondOutside = Icon({10, 10});
    Set32(secondOutside, 6 + 16 + 12, 0x7FFFFFFFu);  // the first image is good
    for (const std::string& ico : {std::string(), std::string("\0\0\1\0", 4), Icon({}), cursor, outside, wrapping,
                                   secondOutside, Icon({10}).substr(0, 10)}) {
        const pe::TImage image = Probe();
        pe::TResourceSet set(image.Resources());
        try {
            set.PutIconGroup(pe::Id(1), ico, "new.ico");
            ADD_FAILURE() << "took an icon of " << ico.size() << " bytes";
        } catch (const pe::EBadImage& e) {
            EXPECT_EQ(e.Message(), std::string("new.ico: ") + pe::reason::kBadIcon);
        }
        // The image's own group and its icons are still there.
        EXPECT_EQ(set.All().size(), image.Resources().size());
    }
}

// The section header of that name in the image's section table, which holds it.
std::size_t SectionHeader(const std::string& b, std::size_t sections, const char* name) {
    std::size_t s = sections;
    while (b.compare(s, std::char_traits<char>::length(name), name) != 0) s += 40;
    return s;
}

// A section's name replaced, and the data directory `index` emptied.
void Rename(std::string& b, std::size_t sections, std::size_t directories, const char* from, const char* to,
            std::size_t index) {
    b.replace(SectionHeader(b, sections, from), std::char_traits<char>::length(to), to);
    Set32(b, directories + 8 * index, 0);
    Set32(b, directories + 8 * index + 4, 0);
}

// A layout the writer cannot rewrite, made from the probe.
struct TLayoutFault {
    const char* what;
    void (*plant)(std::string&, std::size_t sections, std::size_t directories);
    const char* reason;
};

const TLayoutFault kLayouts[] = {
    {"a section after .rsrc that is not .reloc",
     [](std::string& b, std::size_t sections, std::size_t directories) {
         Rename(b, sections, directories, ".reloc", ".data2", pe::kDirRelocations);
     },
     pe::reason::kSectionAfterResources},
    {"a debug directory inside .rsrc",
     [](std::string& b, std::size_t, std::size_t directories) {
         Set32(b, directories + 8 * 6, Get32(b, directories + 8 * 2) + 16);
         Set32(b, directories + 8 * 6 + 4, 28);
     },
     pe::reason::kDirectoryIntoMoved},
    {"no resource section",
     [](std::string& b, std::size_t sections, std::size_t directories) {
         Rename(b, sections, directories, ".rsrc", ".rsrx", pe::kDirResources);
     },
     pe::reason::kNoResourceSection},
    // The first section then holds the resource directory, as the reader finds it, and
    // every section after it would have to move.
    {"a section reaching over .rsrc",
     [](std::string& b, std::size_t sections, std::size_t) { Set32(b, sections + 8, 0x01000000u); },
     pe::reason::kSectionAfterResources},
    {"a section reaching into .rsrc past the resource directory",
     [](std::string& b, std::size_t sections, std::size_t directories) {
         Set32(b, directories + 8 * 2, Get32(b, directories + 8 * 2) + 0x100);  // the tree starts later
         const std::size_t s = SectionHeader(b, sections, ".bss");
         Set32(b, s + 8, Get32(b, directories + 8 * 2) - Get32(b, s + 12));
     },
     pe::reason::kSectionsOverlap},
    {"fewer than 3 data directories",
     [](std::string& b, std::size_t, std::size_t directories) { Set32(b, directories - 96 + 92, 2); },
     pe::reason::kNoResourceDirectory},
    {"a file alignment of 3",
     [](std::string& b, std::size_t, std::size_t directories) { Set32(b, directories - 96 + 36, 3); },
     pe::reason::kBadAlignment},
};

TEST(PeWriter, PlacesAResourceSectionWithoutBytesAfterTheOthers) {
    // .rsrc without bytes in the file, and .bss's raw offset far away: it has no bytes,
    // so where its offset points does not count (and allocates nothing).
    std::string bytes = ProbeImage();
    const pe::TImage probe = Probe();
    const auto table = static_cast<std::size_t>(probe.Offsets().sectionTable);
    const auto directories = static_cast<std::size_t>(probe.Offsets().directories);
    for (std::size_t i = 0; i < probe.Sections().size(); ++i) {
        if (probe.Sections()[i].name == ".rsrc") Set32(bytes, table + 40 * i + 16, 0);
        if (probe.Sections()[i].name == ".bss") Set32(bytes, table + 40 * i + 20, 0xC0000000u);
    }
    Set32(bytes, directories + 8 * 2, 0);
    Set32(bytes, directories + 8 * 2 + 4, 0);
    const pe::TImage image = pe::TImage::Read(bytes, "bare.exe");
    ASSERT_TRUE(image.ResourceEntries().empty());
    pe::TResourceSet set({});
    set.Put(pe::Name("ARCHIVE"), pe::Name("DATA"), "archive");
    const std::string after = pe::WithResources(image, set);
    EXPECT_LT(after.size(), bytes.size() + 4096);
    const pe::TImage again = pe::TImage::Read(after, "rewritten.exe");
    ASSERT_NE(again.Find(pe::Name("ARCHIVE"), pe::Name("DATA")), nullptr);
    EXPECT_EQ(again.Data(*again.Find(pe::Name("ARCHIVE"), pe::Name("DATA"))), "archive");
    // The new bytes follow every other section's.
    const pe::TSection& rsrc = SectionNamed(again, ".rsrc");
    for (const pe::TSection& s : again.Sections()) {
        if (s.name != ".rsrc" && s.name != ".reloc" && s.rawSize != 0) {
            EXPECT_LE(s.rawOffset + s.rawSize, rsrc.rawOffset) << s.name;
        }
    }
}

TEST(PeWriter, RefusesLayoutsItCannotRewrite) {
    for (const TLayoutFault& fault : kLayouts) {
        SCOPED_TRACE(fault.what);
        std::string bytes = ProbeImage();
        const pe::TImage probe = Probe();
        fault.plant(bytes, static_cast<std::size_t>(probe.Offsets().sectionTable),
                    static_cast<std::size_t>(probe.Offsets().directories));
        const pe::TImage image = pe::TImage::Read(bytes, "odd.exe");
        try {
            pe::WithResources(image, pe::TResourceSet(image.Resources()));
            ADD_FAILURE() << "rewritten";
        } catch (const pe::EBadImage& e) {
            EXPECT_EQ(e.Message(), std::string("odd.exe: ") + fault.reason);
        }
    }
}

// The probe as a signer leaves it: a certificate table after the last section.
std::string Signed(std::string bytes) {
    const pe::TImage image = pe::TImage::Read(bytes, "probe.exe");
    const std::size_t table = bytes.size();
    bytes += std::string("\x10\0\0\0\0\2\2\0certific", 16);
    const auto directories = static_cast<std::size_t>(image.Offsets().directories);
    Set32(bytes, directories + 8 * 4, static_cast<std::uint32_t>(table));
    Set32(bytes, directories + 8 * 4 + 4, 16);
    Set32(bytes, static_cast<std::size_t>(image.ChecksumOffset()), pe::ComputeChecksum(bytes, image.ChecksumOffset()));
    return bytes;
}

TEST(PeWriter, DropsTheSignatureAndWhatFollowsTheLastSection) {
    const std::string unsignedProbe = ProbeImage();
    const std::string signedProbe = Signed(unsignedProbe + std::string(512, 'x'));  // an overlay as well
    const pe::TImage image = pe::TImage::Read(signedProbe, "signed.exe");
    ASSERT_TRUE(image.Signed());
    const std::string after = pe::WithResources(image, pe::TResourceSet(image.Resources()));
    const pe::TImage again = pe::TImage::Read(after, "rewritten.exe");
    EXPECT_FALSE(again.Signed());
    EXPECT_EQ(again.Directory(pe::kDirCertificates).address, 0u);
    EXPECT_EQ(after, pe::WithResources(Probe(), pe::TResourceSet(Probe().Resources())));
}

TEST(PeUnsignedContent, IsEqualBeforeAndAfterASignerThatAddedNothingElse) {
    const std::string before = ProbeImage();
    const std::string after = Signed(before);
    EXPECT_TRUE(pe::TImage::Read(after, "signed.exe").Signed());
    EXPECT_EQ(pe::UnsignedContent(after), pe::UnsignedContent(before));
    EXPECT_EQ(pe::UnsignedContent(before).size(), before.size());
    // A signer that changed a byte of the code is caught.
    std::string changed = after;
    changed[pe::TImage::Read(after, "x").Sections().front().rawOffset + 5] ^= 1;
    EXPECT_NE(pe::UnsignedContent(changed), pe::UnsignedContent(before));
    EXPECT_THROW(pe::UnsignedContent("MZ"), pe::EBadImage);
}

}  // namespace
}  // namespace pe_test
