// The PE reader over a program of our own build, and over that program damaged in the
// ways a hostile file would be: each refused with its reason, never read outside.
#include <gtest/gtest.h>

#include <functional>

#include "pe_test_support.h"
#include "tests/support/test_names.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/pe_version.h"

namespace pe_test {
namespace {

using test_support::PrintTo;

// Where the probe's structures lie, found by hand from the format (not by the reader).
struct TLayout {
    // File offsets, except sectionCount, which is a count. rsrcHeader is the .rsrc entry in the
    // section table, rsrcRaw the place in the file where that section's bytes begin.
    std::size_t pe, optional, directories, sections, sectionCount, rsrcHeader, rsrcRaw;
};

// Takes an undamaged image: Get32 and Get16 do not check their offsets against the size of the
// string, so a layout has to be taken before a fault is planted.
TLayout LayoutOf(const std::string& b) {
    TLayout l{};
    l.pe = Get32(b, 0x3C);
    // The optional header follows the 4-byte signature and the 20-byte COFF header, hence 24.
    l.optional = l.pe + 24;
    // In a PE32 optional header the data directories start after 96 bytes of fixed fields. PE32+
    // has a longer fixed part, so this offset holds for 32-bit images.
    l.directories = l.optional + 96;
    // The section table begins where the optional header ends, and the COFF header gives that
    // header's size in its field at 16. The 4 skips the signature.
    l.sections = l.optional + Get16(b, l.pe + 4 + 16);
    l.sectionCount = Get16(b, l.pe + 6);
    // A section header is 40 bytes and starts with its name. Without a match rsrcHeader would stay
    // 0, so the layout means something only for an image that has a .rsrc section.
    for (std::size_t i = 0; i < l.sectionCount; ++i)
        if (b.compare(l.sections + 40 * i, 5, ".rsrc") == 0) l.rsrcHeader = l.sections + 40 * i;
    // The field at 20 of a section header is the file offset of its raw bytes; those at 12 and 16,
    // used further down, are its virtual address and raw size.
    l.rsrcRaw = Get32(b, l.rsrcHeader + 20);
    return l;
}

TEST(PeReader, ReadsTheProbesSectionsDirectoriesAndResources) {
    const std::string bytes = ProbeImage();
    const pe::TImage image = pe::TImage::Read(bytes, "probe.exe");
    const TLayout l = LayoutOf(bytes);
    ASSERT_EQ(image.Sections().size(), l.sectionCount);
    EXPECT_EQ(image.Sections().back().name, ".reloc");
    EXPECT_EQ(image.ChecksumOffset(), l.optional + 64);
    // The resource directory starts exactly where .rsrc does. RootEntry and Below rely on this
    // when they count resource offsets from rsrcRaw.
    EXPECT_EQ(image.Directory(pe::kDirResources).address, Get32(bytes, l.rsrcHeader + 12));
    EXPECT_FALSE(image.Signed());

    const pe::TResourceEntry* archive = image.Find(pe::Name("ARCHIVE"), pe::Name("DATA"));
    ASSERT_NE(archive, nullptr);
    // The archive's own signature, at the offset the reader gives.
    EXPECT_EQ(image.Data(*archive).substr(0, 4), bytes.substr(static_cast<std::size_t>(archive->offset), 4));
    EXPECT_EQ(archive->size, 549u);  // tests/data/stored.kirv
    // Found by name whatever the letter case of the question.
    EXPECT_EQ(image.Find(pe::TResourceId{0, u"archive"}, pe::TResourceId{0, u"Data"}), archive);
    const pe::TResourceEntry* product = image.Find(pe::Id(pe::kRtRcData), pe::Name("PRODUCT"));
    ASSERT_NE(product, nullptr);
    // The explicit length 10 keeps the NUL after the nine characters of the text, which a plain
    // literal would drop from the string.
    EXPECT_EQ(image.Data(*product).substr(0, 10), std::string("Probe 1.0\0", 10));
    EXPECT_NE(image.Find(pe::Id(pe::kRtVersion), pe::Id(1)), nullptr);
    EXPECT_NE(image.Find(pe::Id(pe::kRtGroupIcon), pe::Id(1)), nullptr);
    EXPECT_NE(image.Find(pe::Id(pe::kRtIcon), pe::Id(1)), nullptr);
    // The RCDATA type exists, as PRODUCT has just shown, so this null comes from the missing name
    // and not from a missing type.
    EXPECT_EQ(image.Find(pe::Id(pe::kRtRcData), pe::Name("UNINSTALLER")), nullptr);
}

TEST(PeReader, StreamsTheFileThroughASourceAndAWindowOfIt) {
    const std::string bytes = ProbeImage();
    // Declared before the image, so it is destroyed after the image and the source built over it.
    runtime::TReadOnlyMemoryStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    const pe::TImage image = pe::TImage::Read(std::make_shared<pe::TStreamSource>(stream), "probe.exe");
    const pe::TResourceEntry* archive = image.Find(pe::Name("ARCHIVE"), pe::Name("DATA"));
    ASSERT_NE(archive, nullptr);
    // The window gets a stream object of its own, so its seeks and reads do not move the one under
    // the image, which is read again at the end of the test.
    pe::TStreamWindow window(std::make_unique<runtime::TReadOnlyMemoryStream>(bytes.data(), static_cast<std::int32_t>(bytes.size())),
                             static_cast<std::int32_t>(archive->offset), static_cast<std::int32_t>(archive->size));
    EXPECT_EQ(window.Size(), 549);
    std::string head(8, '\0');
    // Eight bytes before the end of a 549-byte window is position 541. The read below asks for 100
    // bytes with a buffer of 8, so it fits only because the window stops at its own end; the file
    // itself goes on after the archive.
    window.Seek(-8, runtime::SeekOrigin::End);
    EXPECT_EQ(window.Read(head.data(), 100), 8);  // no further than the window's end
    EXPECT_EQ(head, bytes.substr(static_cast<std::size_t>(archive->offset) + archive->size - 8, 8));
    // At the end a read gives 0 bytes and raises no error.
    EXPECT_EQ(window.Read(head.data(), 1), 0);
    window.SetPosition(0);
    window.ReadBuffer(head.data(), 4);
    EXPECT_EQ(head.substr(0, 4), image.Data(*archive).substr(0, 4));
}

TEST(PeReader, ResourceNamesCompareAsWindowsComparesThem) {
    EXPECT_TRUE(pe::SameName(u"ARCHIVE", "archive"));
    EXPECT_TRUE(pe::SameName(u"Uninstaller", "UNINSTALLER"));
    EXPECT_FALSE(pe::SameName(u"ARCHIVE", "ARCHIVES"));
    // Only ASCII letters fold: U+00E9 is no 'E' of any case, nor U+00C9.
    EXPECT_FALSE(pe::SameName(u"CAF\u00C9", "caf\xE9"));
    // A numeric identifier and a name spelled with the same digits are different resources.
    EXPECT_FALSE(pe::Id(10).Matches(pe::Name("10")));
    EXPECT_TRUE(pe::Name("data").Matches(pe::TResourceId{0, u"DATA"}));
    EXPECT_EQ(pe::Name("Data").name, u"DATA");
}

// A fault planted in the probe, and the reason it must be refused with.
struct TFault {
    std::string what;
    // Damages the bytes in place, given the layout measured while they were still whole.
    std::function<void(std::string&, const TLayout&)> plant;
    const char* reason;
};

// The root directory's first entry, and the chain below it down to its data entry.
std::size_t RootEntry(const TLayout& l) { return l.rsrcRaw + 16; }
// Follows one directory entry. Its second 32-bit word holds an offset from the start of the
// resource section, with the top bit set when the target is another directory; the mask removes
// that bit, so 0x80000030 leads to rsrcRaw + 0x30.
std::size_t Below(const std::string& b, const TLayout& l, std::size_t entry) {
    return l.rsrcRaw + (Get32(b, entry + 4) & 0x7FFFFFFF);
}
// Goes through the three levels of the tree: type, name, language. A directory has a 16-byte
// header before its entries, so directory + 16 is its first entry. The chain must still be intact,
// so call this before damaging an entry on the way.
std::size_t FirstDataEntry(const std::string& b, const TLayout& l) {
    const std::size_t nameDir = Below(b, l, RootEntry(l));
    const std::size_t languageDir = Below(b, l, nameDir + 16);
    return Below(b, l, languageDir + 16);
}

const TFault kFaults[] = {
    {"empty file", [](std::string& b, const TLayout&) { b.clear(); }, pe::reason::kTooSmall},
    {"MS-DOS header cut short", [](std::string& b, const TLayout&) { b.resize(63); }, pe::reason::kTooSmall},
    {"no MZ", [](std::string& b, const TLayout&) { b[0] = 'Z'; }, pe::reason::kNoMz},
    {"PE header beyond the file", [](std::string& b, const TLayout&) { Set32(b, 0x3C, 0xFFFFFFF0u); },
     pe::reason::kNoPeHeader},
    {"headers cut inside the COFF header", [](std::string& b, const TLayout& l) { b.resize(l.pe + 10); },
     pe::reason::kNoPeHeader},
    {"no PE signature", [](std::string& b, const TLayout& l) { b[l.pe + 1] = 'X'; }, pe::reason::kNoPeSignature},
    {"PE32+", [](std::string& b, const TLayout& l) { Set16(b, l.optional, 0x20B); }, pe::reason::kPe32Plus},
    {"ROM image", [](std::string& b, const TLayout& l) { Set16(b, l.optional, 0x107); }, pe::reason::kNotPe32},
    {"headers cut inside the optional header", [](std::string& b, const TLayout& l) { b.resize(l.optional + 50); },
     pe::reason::kOptionalHeaderShort},
    {"optional header too short for its directories",
     [](std::string& b, const TLayout& l) { Set16(b, l.pe + 4 + 16, 40); }, pe::reason::kOptionalHeaderShort},
    {"more directories than the header holds",
     [](std::string& b, const TLayout& l) { Set32(b, l.optional + 92, 0x40000000u); }, pe::reason::kTooManyDirectories},
    {"huge NumberOfSections", [](std::string& b, const TLayout& l) { Set16(b, l.pe + 6, 0xFFFF); },
     pe::reason::kTooManySections},
    {"section table past the file", [](std::string& b, const TLayout& l) { b.resize(l.sections + 40 * 2); },
     pe::reason::kSectionTableOutside},
    {"section beyond the file", [](std::string& b, const TLayout& l) { Set32(b, l.rsrcHeader + 20, 0x10000000u); },
     pe::reason::kSectionOutside},
    {"section's offset plus size wrapping",
     [](std::string& b, const TLayout& l) {
         // 0xFFFFFF00 + 0x200 is 0x100000100, which in 32 bits wraps to 0x100 and would seem to
         // lie inside the file. The bounds check has to withstand that.
         Set32(b, l.rsrcHeader + 20, 0xFFFFFF00u);
         Set32(b, l.rsrcHeader + 16, 0x200);
     },
     pe::reason::kSectionOutside},
    {"file cut inside the resource section",
     [](std::string& b, const TLayout& l) { b.resize(l.rsrcRaw + 100); }, pe::reason::kSectionOutside},
    {"certificate table outside the file",
     [](std::string& b, const TLayout& l) {
         // Directory entries are 8 bytes, and the certificate table is number 4. Its address is a
         // file offset, unlike those of the other directories. Here 0xFFFFFFF8 + 16 would wrap to
         // 8 in 32 bits.
         Set32(b, l.directories + 8 * 4, 0xFFFFFFF8u);
         Set32(b, l.directories + 8 * 4 + 4, 16);
     },
     pe::reason::kCertificateOutside},
    {"resource directory in no section", [](std::string& b, const TLayout& l) { Set32(b, l.directories + 16, 0x7FFF0000u); },
     pe::reason::kResourcesUnmapped},
    {"resource directory past its section's raw bytes (raw size below virtual size)",
     [](std::string& b, const TLayout& l) { Set32(b, l.rsrcHeader + 16, 0); }, pe::reason::kResourcesUnmapped},
    {"subdirectory pointing outside the section",
     [](std::string& b, const TLayout& l) { Set32(b, RootEntry(l) + 4, 0xFFFFFFF0u); }, pe::reason::kResourceOutside},
    {"name string pointing outside the section",
     [](std::string& b, const TLayout& l) { Set32(b, RootEntry(l), 0xFFFFFFF0u); }, pe::reason::kResourceOutside},
    {"entries running past the section",
     [](std::string& b, const TLayout& l) { Set16(b, l.rsrcRaw + 14, 0x7FFF); }, pe::reason::kResourceOutside},
    {"huge entry count", [](std::string& b, const TLayout& l) {
         // The counts of named and of numbered entries, together 131070. The row above, with
         // 0x7FFF numbered entries, is refused for running past the section; this one must be
         // refused for the count itself.
         Set16(b, l.rsrcRaw + 12, 0xFFFF);
         Set16(b, l.rsrcRaw + 14, 0xFFFF);
     },
     pe::reason::kTooManyResources},
    {"loop in the resource tree", [](std::string& b, const TLayout& l) { Set32(b, RootEntry(l) + 4, 0x80000000u); },
     pe::reason::kResourceLoop},
    {"data entry at the type level", [](std::string& b, const TLayout& l) { Set32(b, RootEntry(l) + 4, 0x10); },
     pe::reason::kResourceDepth},
    {"fourth level in the tree",
     [](std::string& b, const TLayout& l) {
         const std::size_t languageDir = Below(b, l, Below(b, l, RootEntry(l)) + 16);
         // The top bit turns the pointer to a data entry into one to a subdirectory, a level below
         // the language that the format does not have.
         Set32(b, languageDir + 16 + 4, Get32(b, languageDir + 16 + 4) | 0x80000000u);
     },
     pe::reason::kResourceDepth},
    {"resource data outside every section",
     [](std::string& b, const TLayout& l) { Set32(b, FirstDataEntry(b, l), 0x7FFFFF00u); }, pe::reason::kResourceDataOutside},
    {"empty resource data in a section without bytes in the file",
     [](std::string& b, const TLayout& l) {
         // The loop ends at the .bss header and has no other exit, so this row needs a probe that
         // has such a section.
         for (std::size_t s = l.sections;; s += 40)
             if (b.compare(s, 4, ".bss") == 0) {
                 // The expected reason is the one for resource data, so this wild offset must not
                 // get the file refused earlier as a section outside it.
                 Set32(b, s + 20, 0x78000000u);  // its raw offset, which means nothing
                 // A data entry starts with the virtual address of its data, here the start of
                 // .bss, so the address does fall within a section.
                 Set32(b, FirstDataEntry(b, l), Get32(b, s + 12));
                 // With size 0 there is nothing to read, yet the entry must still be refused,
                 // because its address has no place in the file.
                 Set32(b, FirstDataEntry(b, l) + 4, 0);
                 break;
             }
     },
     pe::reason::kResourceDataOutside},
    {"resource data's offset plus size wrapping",
     [](std::string& b, const TLayout& l) { Set32(b, FirstDataEntry(b, l) + 4, 0xFFFFFFF0u); },
     pe::reason::kResourceDataOutside},
};

class PeReaderRefuses : public ::testing::TestWithParam<TFault> {};

TEST_P(PeReaderRefuses, WithItsReasonAndTheFilesName) {
    // A fresh copy for each row, so the damage done by one does not reach the next.
    std::string bytes = ProbeImage();
    const TLayout layout = LayoutOf(bytes);
    GetParam().plant(bytes, layout);
    try {
        pe::TImage::Read(bytes, "bad.exe");
        ADD_FAILURE() << "read without a complaint";
    } catch (const pe::EBadImage& e) {
        // The whole message is compared, so a file refused for a reason other than the planted one
        // fails the test too.
        EXPECT_EQ(e.Message(), std::string("bad.exe: ") + GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, PeReaderRefuses, ::testing::ValuesIn(kFaults), test_support::RowName());

TEST(PeVersion, ReadsTheStringsOfTheVersionResource) {
    const pe::TImage image = pe::TImage::Read(ProbeImage(), "probe.exe");
    const std::string version = image.Data(*image.Find(pe::Id(pe::kRtVersion), pe::Id(1)));
    EXPECT_EQ(pe::VersionString(version, "ProductVersion"), "1.0");
    EXPECT_EQ(pe::VersionString(version, "productversion"), "1.0");
    EXPECT_EQ(pe::VersionString(version, "ProductName"), "Probe");
    // A string that the resource lacks gives an empty result, not an error.
    EXPECT_EQ(pe::VersionString(version, "CompanyName"), "");
    // Cut anywhere, or with a block longer than its parent, it gives nothing or the value,
    // and reads nothing outside (ASan).
    for (std::size_t size = 0; size < version.size(); ++size) {
        const std::string cut = version.substr(0, size);
        const std::string value = pe::VersionString(cut, "ProductVersion");
        EXPECT_TRUE(value.empty() || value == "1.0") << size;
    }
    // (Each length and value length made 0xFFFF in turn: under ASan, a read outside fails.)
    for (std::size_t at = 0; at + 2 <= version.size(); at += 2) {
        // Starts again from the whole resource, so one 16-bit word at a time is wrong. The step of
        // 2 also hits words of text, not just lengths.
        std::string damaged = version;
        Set16(damaged, at, 0xFFFF);
        (void)pe::VersionString(damaged, "ProductVersion");
    }
}

TEST(PeChecksum, IsTheOneTheLinkerWrote) {
    const std::string bytes = ProbeImage();
    const pe::TImage image = pe::TImage::Read(bytes, "probe.exe");
    // A stored checksum of 0 means that none was written, and the comparison below would then
    // prove nothing.
    ASSERT_NE(image.Checksum(), 0u);
    // The offset is passed because the field counts as zero in its own sum; otherwise the stored
    // value would change the result.
    EXPECT_EQ(pe::ComputeChecksum(bytes, image.ChecksumOffset()), image.Checksum());
}

// The result is the folded 16-bit sum plus the file's length. The literals carry explicit lengths
// because some contain NUL bytes. In the second case the field offset 100 lies past the four
// bytes, so none is zeroed: 0xFFFF + 0x0002 = 0x10001, folded to 0x0002. In the third, bytes 1 to
// 4 become zero, which leaves the word 0x0001.
TEST(PeChecksum, FollowsTheDefinitionOnSmallFiles) {
    // Words 0x0201 and 0x0403, the field (bytes 4-7) as zero, a last odd byte 0x09: the
    // sum 0x060D, plus the length 9.
    EXPECT_EQ(pe::ComputeChecksum(std::string("\x01\x02\x03\x04\xAA\xBB\xCC\xDD\x09", 9), 4), 0x060Du + 9);
    // The carry out of 16 bits comes back in: 0xFFFF + 0x0002 = 0x0002 (one's complement).
    EXPECT_EQ(pe::ComputeChecksum(std::string("\xFF\xFF\x02\x00", 4), 100), 0x0002u + 4);
    // A field at an odd offset zeroes its own bytes, not the words around them.
    EXPECT_EQ(pe::ComputeChecksum(std::string("\x01\xFF\xFF\xFF\xFF\x00", 6), 1), 0x0001u + 6);
}

}  // namespace
}  // namespace pe_test
