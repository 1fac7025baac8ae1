// A 32-bit Windows program image (PE32) read as outside input: its headers, sections,
// data directories and resources, every offset and size checked against the file. The
// structures are read field by field at the offsets the PE/COFF format gives them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/exception.h"
#include "tools/pe/byte_source.h"

namespace pe {

// What the reader and the writer raise: the file's name and the reason, one fixed text
// per reason (the k... texts below).
class EBadImage : public runtime::Exception {
public:
    EBadImage(std::string_view file, const char* reason);
};

// Why an image is refused.
namespace reason {
inline constexpr const char* kTooSmall = "is too small to be a program (no MS-DOS header)";
inline constexpr const char* kNoMz = "is not a program: it does not begin with \"MZ\"";
inline constexpr const char* kNoPeHeader = "is not a Windows program: its PE header lies outside the file";
inline constexpr const char* kNoPeSignature = "is not a Windows program: no \"PE\" signature where its header says";
inline constexpr const char* kPe32Plus = "is a 64-bit program (PE32+); only 32-bit programs (PE32) are read";
inline constexpr const char* kNotPe32 = "is not a 32-bit Windows program: its optional header is not PE32";
inline constexpr const char* kOptionalHeaderShort = "is damaged: its optional header is too short or runs past the file";
inline constexpr const char* kTooManyDirectories = "is damaged: it claims more data directories than its header holds";
inline constexpr const char* kTooManySections = "is damaged: it claims more than 96 sections";
inline constexpr const char* kSectionTableOutside = "is damaged: its section table runs past the file";
inline constexpr const char* kSectionOutside = "is damaged: a section's bytes lie beyond the end of the file";
inline constexpr const char* kResourcesUnmapped = "is damaged: its resource directory lies in no section's bytes";
inline constexpr const char* kResourceOutside = "is damaged: its resource tree points outside the resource section";
inline constexpr const char* kResourceLoop = "is damaged: its resource tree visits a directory twice";
inline constexpr const char* kResourceDepth = "is damaged: its resource tree is not three levels deep";
inline constexpr const char* kTooManyResources = "is damaged: its resource tree has more than 65536 entries";
inline constexpr const char* kResourceDataOutside = "is damaged: a resource's data lies outside the file's sections";
inline constexpr const char* kCertificateOutside = "is damaged: its certificate table lies outside the file";
// The writer's.
inline constexpr const char* kNoResourceSection = "has no resource section (.rsrc) to rewrite";
inline constexpr const char* kSectionAfterResources =
    "cannot be rewritten: its resource section is followed by sections other than .reloc";
inline constexpr const char* kDirectoryIntoMoved =
    "cannot be rewritten: a data directory other than the resources' and relocations' points into them";
inline constexpr const char* kNoResourceDirectory =
    "cannot be rewritten: its header has no room for the resource directory (fewer than 3 data directories)";
inline constexpr const char* kSectionsOverlap = "cannot be rewritten: a section overlaps its resource section";
inline constexpr const char* kBadAlignment =
    "cannot be rewritten: its file or section alignment is not a power of two (up to 64 KiB)";
inline constexpr const char* kImageTooLarge = "cannot be rewritten: the new image would be 4 GiB or larger";
inline constexpr const char* kBadIcon = "is not an icon file (.ico) or is damaged";
}  // namespace reason

// A resource type or name: a 16-bit number, or a UTF-16 name when `name` is not empty.
struct TResourceId {
    std::uint16_t id = 0;
    std::u16string name;

    bool Named() const { return !name.empty(); }
    // Equal as Windows finds resources: numbers equal, or names equal with the ASCII
    // letters in upper case.
    bool Matches(const TResourceId& other) const;
    // "#10", or the name with what is not ASCII as '?'.
    std::string Text() const;
};

TResourceId Id(std::uint16_t id);
// The name in upper case, as resource compilers store names.
TResourceId Name(std::string_view ascii);
// Whether a UTF-16 resource name equals an ASCII one, letter case ignored as Windows
// ignores it for resource names (ASCII letters only).
bool SameName(std::u16string_view name, std::string_view ascii);
// The name with its ASCII letters in upper case (the key by which names are sorted).
std::u16string UpperName(std::u16string_view name);

// Resource types this system uses.
inline constexpr std::uint16_t kRtIcon = 3;
inline constexpr std::uint16_t kRtRcData = 10;
inline constexpr std::uint16_t kRtGroupIcon = 14;
inline constexpr std::uint16_t kRtVersion = 16;
inline constexpr std::uint16_t kRtManifest = 24;

// A resource with its bytes.
struct TResource {
    TResourceId type, name;
    std::uint16_t language = 0;
    std::string data;
};

// A resource as the image holds it: where its bytes lie in the file.
struct TResourceEntry {
    TResourceId type, name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    std::uint64_t offset = 0;  // in the file
    std::uint32_t size = 0;
};

struct TSection {
    std::string name;  // up to 8 characters
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
    std::uint32_t characteristics = 0;
};

struct TDataDirectory {
    std::uint32_t address = 0;  // an RVA; for the certificate table a file offset
    std::uint32_t size = 0;
};

inline constexpr std::size_t kDirResources = 2;
inline constexpr std::size_t kDirCertificates = 4;
inline constexpr std::size_t kDirRelocations = 5;

// Where the headers' fields lie in the file, for the writer.
struct THeaderOffsets {
    std::uint64_t coff = 0;            // the COFF file header, after "PE\0\0"
    std::uint64_t optional = 0;        // the optional header
    std::uint64_t directories = 0;     // the first data directory
    std::uint64_t sectionTable = 0;
};

class TImage {
public:
    // Reads the image held in `bytes`; `file` names it in messages. Raises EBadImage.
    static TImage Read(std::string bytes, std::string_view file);
    // Reads the image through `source`, loading resource data only when asked for.
    static TImage Read(std::shared_ptr<const IByteSource> source, std::string_view file);

    const std::string& File() const { return file_; }
    const IByteSource& Source() const { return *source_; }
    std::uint64_t FileSize() const { return source_->Size(); }

    const std::vector<TSection>& Sections() const { return sections_; }
    // As many as the header gives (at most 16), missing ones as zero.
    const std::vector<TDataDirectory>& Directories() const { return directories_; }
    TDataDirectory Directory(std::size_t index) const;
    const THeaderOffsets& Offsets() const { return offsets_; }
    std::uint64_t ChecksumOffset() const { return offsets_.optional + 64; }
    std::uint32_t Checksum() const { return checksum_; }
    std::uint32_t SectionAlignment() const { return sectionAlignment_; }
    std::uint32_t FileAlignment() const { return fileAlignment_; }
    // A certificate table is present (data directory 4 is not empty).
    bool Signed() const;

    // The resource tree, flattened in the order of the tree.
    const std::vector<TResourceEntry>& ResourceEntries() const { return resources_; }
    // The first resource of that type and name (any language); null when there is none.
    const TResourceEntry* Find(const TResourceId& type, const TResourceId& name) const;
    std::string Data(const TResourceEntry& entry) const;
    // Every resource with its bytes.
    std::vector<TResource> Resources() const;

    // The file offset of `size` bytes at `rva`, which must lie in a section's bytes in the
    // file (inside both its raw and its virtual size); false when they do not.
    bool MapRva(std::uint32_t rva, std::uint32_t size, std::uint64_t& offset) const;

private:
    TImage() = default;
    void ReadHeaders();
    void ReadResources();
    [[noreturn]] void Refuse(const char* why) const;

    std::shared_ptr<const IByteSource> source_;
    std::string file_;
    THeaderOffsets offsets_;
    std::uint32_t checksum_ = 0;
    std::uint32_t sectionAlignment_ = 0;
    std::uint32_t fileAlignment_ = 0;
    std::vector<TSection> sections_;
    std::vector<TDataDirectory> directories_;
    std::vector<TResourceEntry> resources_;
};

// The PE checksum of a file: the 16-bit one's-complement sum of its words (a last odd
// byte as a word of its own), with the 4 bytes at checksumOffset taken as zero, plus the
// file's length.
std::uint32_t ComputeChecksum(std::string_view file, std::uint64_t checksumOffset);

}  // namespace pe
