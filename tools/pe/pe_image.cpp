#include "tools/pe/pe_image.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace pe {

namespace {

// The format's numbers.
constexpr std::uint64_t kDosHeaderSize = 64;
constexpr std::uint64_t kLfanewOffset = 0x3C;
constexpr std::uint64_t kCoffHeaderSize = 20;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint64_t kPe32DirectoriesOffset = 96;  // in the optional header
constexpr std::uint32_t kMostDirectories = 16;
constexpr std::uint32_t kMostSections = 96;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kResourceDirectorySize = 16;
constexpr std::uint64_t kResourceEntrySize = 8;
constexpr std::uint64_t kResourceDataEntrySize = 16;
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::size_t kMostResources = 65536;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// [offset, offset + size) lies within [0, limit), without wrapping.
bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

char16_t UpperUnit(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

EBadImage::EBadImage(std::string_view file, const char* reason) : Exception(std::string(file) + ": " + reason) {}

bool TResourceId::Matches(const TResourceId& other) const {
    if (Named() != other.Named()) return false;
    if (!Named()) return id == other.id;
    return UpperName(name) == UpperName(other.name);
}

std::string TResourceId::Text() const {
    if (!Named()) return "#" + std::to_string(id);
    std::string text;
    for (const char16_t c : name) text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return text;
}

TResourceId Id(std::uint16_t id) { return TResourceId{id, {}}; }

TResourceId Name(std::string_view ascii) {
    TResourceId result;
    for (const char c : ascii) result.name += UpperUnit(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return result;
}

bool SameName(std::u16string_view name, std::string_view ascii) {
    if (name.size() != ascii.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (UpperUnit(name[i]) != UpperUnit(static_cast<char16_t>(static_cast<unsigned char>(ascii[i])))) return false;
    return true;
}

std::u16string UpperName(std::u16string_view name) {
    std::u16string upper(name);
    for (char16_t& c : upper) c = UpperUnit(c);
    return upper;
}

TImage TImage::Read(std::string bytes, std::string_view file) {
    return Read(std::make_shared<TStringSource>(std::move(bytes)), file);
}

TImage TImage::Read(std::shared_ptr<const IByteSource> source, std::string_view file) {
    TImage image;
    image.source_ = std::move(source);
    image.file_ = std::string(file);
    image.ReadHeaders();
    image.ReadResources();
    return image;
}

void TImage::Refuse(const char* why) const { throw EBadImage(file_, why); }

void TImage::ReadHeaders() {
    const std::uint64_t size = source_->Size();
    if (size < kDosHeaderSize) Refuse(reason::kTooSmall);
    std::uint8_t dos[kDosHeaderSize];
    source_->Read(0, sizeof dos, dos);
    if (dos[0] != 'M' || dos[1] != 'Z') Refuse(reason::kNoMz);
    const std::uint64_t pe = Le32(dos + kLfanewOffset);
    // The signature, the COFF header and the optional header's magic.
    if (!Within(pe, 4 + kCoffHeaderSize + 2, size)) Refuse(reason::kNoPeHeader);
    std::uint8_t head[4 + kCoffHeaderSize + 2];
    source_->Read(pe, sizeof head, head);
    if (head[0] != 'P' || head[1] != 'E' || head[2] != 0 || head[3] != 0) Refuse(reason::kNoPeSignature);
    const std::uint8_t* coff = head + 4;
    const std::uint32_t sectionCount = Le16(coff + 2);
    const std::uint64_t optionalSize = Le16(coff + 16);
    const std::uint16_t magic = Le16(head + 4 + kCoffHeaderSize);
    if (magic == kMagicPe32Plus) Refuse(reason::kPe32Plus);
    if (magic != kMagicPe32) Refuse(reason::kNotPe32);
    offsets_.coff = pe + 4;
    offsets_.optional = offsets_.coff + kCoffHeaderSize;
    if (optionalSize < kPe32DirectoriesOffset || !Within(offsets_.optional, optionalSize, size))
        Refuse(reason::kOptionalHeaderShort);
    std::vector<std::uint8_t> optional(static_cast<std::size_t>(optionalSize));  // below 64 KiB
    source_->Read(offsets_.optional, optional.size(), optional.data());
    sectionAlignment_ = Le32(optional.data() + 32);
    fileAlignment_ = Le32(optional.data() + 36);
    checksum_ = Le32(optional.data() + 64);
    const std::uint32_t directoryCount = Le32(optional.data() + 92);
    if (directoryCount > kMostDirectories || kPe32DirectoriesOffset + 8ull * directoryCount > optionalSize)
        Refuse(reason::kTooManyDirectories);
    offsets_.directories = offsets_.optional + kPe32DirectoriesOffset;
    directories_.assign(kMostDirectories, TDataDirectory{});
    for (std::uint32_t i = 0; i < directoryCount; ++i) {
        const std::uint8_t* d = optional.data() + kPe32DirectoriesOffset + 8 * i;
        directories_[i] = {Le32(d), Le32(d + 4)};
    }
    directories_.resize(directoryCount);

    if (sectionCount > kMostSections) Refuse(reason::kTooManySections);
    offsets_.sectionTable = offsets_.optional + optionalSize;
    if (!Within(offsets_.sectionTable, kSectionHeaderSize * sectionCount, size)) Refuse(reason::kSectionTableOutside);
    std::vector<std::uint8_t> table(kSectionHeaderSize * sectionCount);
    source_->Read(offsets_.sectionTable, table.size(), table.data());
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        const std::uint8_t* s = table.data() + kSectionHeaderSize * i;
        TSection section;
        section.name.assign(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), 8));
        section.virtualSize = Le32(s + 8);
        section.virtualAddress = Le32(s + 12);
        section.rawSize = Le32(s + 16);
        section.rawOffset = Le32(s + 20);
        section.characteristics = Le32(s + 36);
        if (section.rawSize != 0 && !Within(section.rawOffset, section.rawSize, size)) Refuse(reason::kSectionOutside);
        sections_.push_back(section);
    }
    const TDataDirectory certificates = Directory(kDirCertificates);
    if (certificates.size != 0 && !Within(certificates.address, certificates.size, size))
        Refuse(reason::kCertificateOutside);
}

TDataDirectory TImage::Directory(std::size_t index) const {
    return index < directories_.size() ? directories_[index] : TDataDirectory{};
}

bool TImage::Signed() const { return Directory(kDirCertificates).size != 0; }

bool TImage::MapRva(std::uint32_t rva, std::uint32_t size, std::uint64_t& offset) const {
    for (const TSection& s : sections_) {
        // The part of the section that the file holds: its raw bytes, no more than its
        // virtual size (the rest of the raw size is padding that is not mapped).
        const std::uint32_t extent = s.virtualSize != 0 ? std::min(s.rawSize, s.virtualSize) : s.rawSize;
        // (A section without bytes in the file has a raw offset that means nothing.)
        if (extent == 0 || rva < s.virtualAddress) continue;
        const std::uint64_t inside = static_cast<std::uint64_t>(rva) - s.virtualAddress;
        if (!Within(inside, size, extent)) continue;
        offset = s.rawOffset + inside;
        return true;
    }
    return false;
}

void TImage::ReadResources() {
    const TDataDirectory directory = Directory(kDirResources);
    // RVA 0 is the headers': no resource directory.
    if (directory.address == 0) return;
    // The tree is read within the file-backed part of the section that holds its root.
    std::uint64_t base = 0;
    std::uint64_t limit = 0;
    for (const TSection& s : sections_) {
        const std::uint32_t extent = s.virtualSize != 0 ? std::min(s.rawSize, s.virtualSize) : s.rawSize;
        if (directory.address >= s.virtualAddress &&
            directory.address - static_cast<std::uint64_t>(s.virtualAddress) < extent) {
            const std::uint64_t inside = directory.address - static_cast<std::uint64_t>(s.virtualAddress);
            base = s.rawOffset + inside;
            limit = extent - inside;
            break;
        }
    }
    if (limit == 0) Refuse(reason::kResourcesUnmapped);
    // The section may hold an archive of a gigabyte: the tree is read piece by piece.
    auto readTree = [&](std::uint64_t at, std::uint64_t size, std::vector<std::uint8_t>& into) {
        if (!Within(at, size, limit)) Refuse(reason::kResourceOutside);
        into.resize(static_cast<std::size_t>(size));  // at most a directory's entries or a name
        source_->Read(base + at, into.size(), into.data());
    };

    std::set<std::uint32_t> visited;
    std::vector<std::uint8_t> piece;
    auto readName = [&](std::uint32_t field) {
        if ((field & kSubdirectoryFlag) == 0) return Id(static_cast<std::uint16_t>(field));
        const std::uint64_t at = field & ~kSubdirectoryFlag;
        readTree(at, 2, piece);
        const std::uint64_t length = Le16(piece.data());
        readTree(at + 2, 2 * length, piece);
        TResourceId id;
        for (std::uint64_t i = 0; i < length; ++i) id.name += static_cast<char16_t>(Le16(piece.data() + 2 * i));
        // An empty name is kept apart from every number a 16-bit id field can give.
        if (id.name.empty()) id.id = 0xFFFF;
        return id;
    };
    // One directory of the tree: its entries, each a subdirectory (levels 0 and 1) or a
    // data entry (level 2).
    struct TPath {
        TResourceId type, name;
    };
    auto walk = [&](auto& self, std::uint32_t at, int level, TPath& path) -> void {
        if (!visited.insert(at).second) Refuse(reason::kResourceLoop);
        std::vector<std::uint8_t> d;
        readTree(at, kResourceDirectorySize, d);
        const std::uint64_t count = static_cast<std::uint64_t>(Le16(d.data() + 12)) + Le16(d.data() + 14);
        if (resources_.size() + count > kMostResources) Refuse(reason::kTooManyResources);
        std::vector<std::uint8_t> entries;
        readTree(at + kResourceDirectorySize, kResourceEntrySize * count, entries);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* e = entries.data() + kResourceEntrySize * i;
            const std::uint32_t field = Le32(e);
            const std::uint32_t target = Le32(e + 4);
            const bool subdirectory = (target & kSubdirectoryFlag) != 0;
            if (subdirectory != (level < 2)) Refuse(reason::kResourceDepth);
            if (level == 0) path.type = readName(field);
            if (level == 1) path.name = readName(field);
            if (subdirectory) {
                self(self, target & ~kSubdirectoryFlag, level + 1, path);
                continue;
            }
            if (resources_.size() >= kMostResources) Refuse(reason::kTooManyResources);
            readTree(target, kResourceDataEntrySize, piece);
            TResourceEntry entry;
            entry.type = path.type;
            entry.name = path.name;
            entry.language = static_cast<std::uint16_t>(field);
            entry.size = Le32(piece.data() + 4);
            entry.codePage = Le32(piece.data() + 8);
            if (!MapRva(Le32(piece.data()), entry.size, entry.offset)) Refuse(reason::kResourceDataOutside);
            resources_.push_back(std::move(entry));
        }
    };
    TPath path;
    walk(walk, 0, 0, path);
}

const TResourceEntry* TImage::Find(const TResourceId& type, const TResourceId& name) const {
    for (const TResourceEntry& e : resources_)
        if (e.type.Matches(type) && e.name.Matches(name)) return &e;
    return nullptr;
}

std::string TImage::Data(const TResourceEntry& entry) const {
    std::string data(entry.size, '\0');
    source_->Read(entry.offset, data.size(), data.data());
    return data;
}

std::vector<TResource> TImage::Resources() const {
    std::vector<TResource> all;
    all.reserve(resources_.size());
    for (const TResourceEntry& e : resources_) all.push_back({e.type, e.name, e.language, Data(e)});
    return all;
}

std::uint32_t ComputeChecksum(std::string_view file, std::uint64_t checksumOffset) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::size_t n = file.size();
    // A byte of the checksum field counts as zero.
    auto byte = [&](std::size_t i) -> std::uint32_t { return i - checksumOffset < 4 ? 0 : p[i]; };
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        sum += byte(i) | (i + 1 < n ? byte(i + 1) << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + n);
}

}  // namespace pe
