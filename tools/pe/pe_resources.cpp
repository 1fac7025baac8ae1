#include "tools/pe/pe_resources.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace pe {

namespace {

constexpr std::size_t kDirectorySize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint64_t kMostImage = 0xFFFFFFFFull;
// .ico: ICONDIR and its entries; the RT_GROUP_ICON directory and its entries.
constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr std::size_t kGroupEntrySize = 14;

std::uint16_t Le16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[0]) | (static_cast<std::uint8_t>(p[1]) << 8));
}
std::uint32_t Le32(const char* p) {
    return static_cast<std::uint32_t>(Le16(p)) | (static_cast<std::uint32_t>(Le16(p + 2)) << 16);
}
void Put16(std::string& out, std::uint64_t at, std::uint16_t v) {
    out[static_cast<std::size_t>(at)] = static_cast<char>(v & 0xFF);
    out[static_cast<std::size_t>(at + 1)] = static_cast<char>(v >> 8);
}
void Put32(std::string& out, std::uint64_t at, std::uint32_t v) {
    Put16(out, at, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}
void Append16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}
std::size_t Align8(std::size_t value) { return (value + 7) & ~std::size_t{7}; }
// A size in the file being made, which is below 4 GiB (checked against kMostImage).
std::size_t InMemory(std::uint64_t value) { return static_cast<std::size_t>(value); }
bool PowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The order of entries in a resource directory: names first, by their upper-case form,
// then numbers ascending.
struct TIdOrder {
    bool operator()(const TResourceId& a, const TResourceId& b) const {
        if (a.Named() != b.Named()) return a.Named();
        if (a.Named()) return UpperName(a.name) < UpperName(b.name);
        return a.id < b.id;
    }
};

bool SameResource(const TResource& r, const TResourceId& type, const TResourceId& name) {
    return r.type.Matches(type) && r.name.Matches(name);
}

// The RT_ICON numbers that an RT_GROUP_ICON directory lists (none when it is damaged).
std::vector<std::uint16_t> GroupIcons(const std::string& group) {
    std::vector<std::uint16_t> ids;
    if (group.size() < kIconDirSize) return ids;
    const std::size_t count = Le16(group.data() + 4);
    if (group.size() < kIconDirSize + kGroupEntrySize * count) return ids;
    for (std::size_t i = 0; i < count; ++i) ids.push_back(Le16(group.data() + kIconDirSize + kGroupEntrySize * i + 12));
    return ids;
}

// Writes the section for the resources, in the tree's order, at the end of `out`, with
// room reserved for `after` bytes more (so that a payload of hundreds of MB is copied
// once, into a string of the output's size).
void AppendResourceSection(std::string& out, const std::vector<TResource>& resources, std::uint32_t sectionRva,
                           std::size_t after, std::string_view file) {
    using TLanguages = std::map<std::uint16_t, const TResource*>;
    using TNames = std::map<TResourceId, TLanguages, TIdOrder>;
    std::map<TResourceId, TNames, TIdOrder> tree;
    for (const TResource& r : resources) tree[r.type][r.name].emplace(r.language, &r);

    // Where each part goes: the directories (root, types' and names'), the data entries,
    // the names, then the data.
    std::size_t directories = kDirectorySize + kEntrySize * tree.size();
    std::size_t leaves = 0;
    std::size_t names = 0;
    auto nameSize = [](const TResourceId& id) { return id.Named() ? 2 + 2 * id.name.size() : 0; };
    for (const auto& [type, byName] : tree) {
        directories += kDirectorySize + kEntrySize * byName.size();
        names += nameSize(type);
        for (const auto& [name, byLanguage] : byName) {
            directories += kDirectorySize + kEntrySize * byLanguage.size();
            names += nameSize(name);
            leaves += byLanguage.size();
        }
    }
    const std::size_t start = out.size();
    const std::size_t dataEntriesAt = directories;
    const std::size_t namesAt = dataEntriesAt + kDataEntrySize * leaves;
    std::size_t dataAt = Align8(namesAt + names);
    std::size_t end = dataAt;
    for (const TResource& r : resources) end = Align8(end) + r.data.size();
    if (static_cast<std::uint64_t>(sectionRva) + end > kMostImage || static_cast<std::uint64_t>(start) + end + after > kMostImage)
        throw EBadImage(file, reason::kImageTooLarge);
    out.reserve(start + end + after);
    out.resize(start + dataAt, '\0');

    std::size_t nextDirectory = 0;
    std::size_t nextDataEntry = dataEntriesAt;
    std::size_t nextName = namesAt;
    auto directory = [&](std::size_t named, std::size_t numbered) {
        const std::size_t at = nextDirectory;
        Put16(out, start + at + 12, static_cast<std::uint16_t>(named));
        Put16(out, start + at + 14, static_cast<std::uint16_t>(numbered));
        nextDirectory += kDirectorySize + kEntrySize * (named + numbered);
        return at;
    };
    auto idField = [&](const TResourceId& id) -> std::uint32_t {
        if (!id.Named()) return id.id;
        const std::size_t at = nextName;
        const std::u16string upper = UpperName(id.name);
        Put16(out, start + at, static_cast<std::uint16_t>(upper.size()));
        for (std::size_t i = 0; i < upper.size(); ++i) Put16(out, start + at + 2 + 2 * i, upper[i]);
        nextName += 2 + 2 * upper.size();
        return kHighBit | static_cast<std::uint32_t>(at);
    };
    auto namedCount = [](const auto& map) {
        return static_cast<std::size_t>(std::count_if(map.begin(), map.end(), [](const auto& p) { return p.first.Named(); }));
    };
    auto entry = [&](std::size_t dir, std::size_t index, std::uint32_t field, std::uint32_t target) {
        Put32(out, start + dir + kDirectorySize + kEntrySize * index, field);
        Put32(out, start + dir + kDirectorySize + kEntrySize * index + 4, target);
    };

    // The directories breadth first: the root, every type's, every name's; the data
    // entries in the same order.
    const std::size_t root = directory(namedCount(tree), tree.size() - namedCount(tree));
    std::vector<std::size_t> typeDirs;
    std::size_t t = 0;
    for (const auto& [type, byName] : tree) {
        const std::size_t at = directory(namedCount(byName), byName.size() - namedCount(byName));
        entry(root, t++, idField(type), kHighBit | static_cast<std::uint32_t>(at));
        typeDirs.push_back(at);
    }
    t = 0;
    for (const auto& [type, byName] : tree) {
        std::size_t n = 0;
        for (const auto& [name, byLanguage] : byName) {
            const std::size_t at = directory(0, byLanguage.size());
            entry(typeDirs[t], n++, idField(name), kHighBit | static_cast<std::uint32_t>(at));
            std::size_t l = 0;
            for (const auto& [language, resource] : byLanguage) {
                entry(at, l++, language, static_cast<std::uint32_t>(nextDataEntry));
                dataAt = Align8(dataAt);
                out.resize(start + dataAt, '\0');
                out += resource->data;
                Put32(out, start + nextDataEntry, static_cast<std::uint32_t>(sectionRva + dataAt));
                Put32(out, start + nextDataEntry + 4, static_cast<std::uint32_t>(resource->data.size()));
                nextDataEntry += kDataEntrySize;
                dataAt += resource->data.size();
            }
        }
        ++t;
    }
}

}  // namespace

TResourceSet::TResourceSet(std::vector<TResource> resources) {
    // The key of a resource as Windows finds it: type, name (names in upper case), language.
    using TKey = std::tuple<bool, std::uint16_t, std::u16string, bool, std::uint16_t, std::u16string, std::uint16_t>;
    std::set<TKey> seen;
    for (TResource& r : resources) {
        TKey key{r.type.Named(), r.type.Named() ? 0 : r.type.id,   UpperName(r.type.name),
                 r.name.Named(), r.name.Named() ? 0 : r.name.id,   UpperName(r.name.name), r.language};
        if (seen.insert(std::move(key)).second) resources_.push_back(std::move(r));
    }
}

std::uint16_t TResourceSet::Language() const {
    return resources_.empty() ? kDefaultLanguage : resources_.front().language;
}

void TResourceSet::Put(TResourceId type, TResourceId name, std::string data) {
    const auto first = std::find_if(resources_.begin(), resources_.end(),
                                    [&](const TResource& r) { return SameResource(r, type, name); });
    if (first == resources_.end()) {
        const std::uint16_t language = Language();
        resources_.push_back({std::move(type), std::move(name), language, std::move(data)});
        return;
    }
    first->data = std::move(data);
    const std::size_t keep = static_cast<std::size_t>(first - resources_.begin());
    std::size_t i = 0;
    std::erase_if(resources_, [&](const TResource& r) { return i++ != keep && SameResource(r, type, name); });
}

void TResourceSet::Put(TResourceId type, TResourceId name, std::uint16_t language, std::string data) {
    for (TResource& r : resources_)
        if (SameResource(r, type, name) && r.language == language) {
            r.data = std::move(data);
            return;
        }
    resources_.push_back({std::move(type), std::move(name), language, std::move(data)});
}

void TResourceSet::Remove(const TResourceId& type, const TResourceId& name) {
    std::erase_if(resources_, [&](const TResource& r) { return SameResource(r, type, name); });
}

const TResource* TResourceSet::Find(const TResourceId& type, const TResourceId& name) const {
    for (const TResource& r : resources_)
        if (SameResource(r, type, name)) return &r;
    return nullptr;
}

void TResourceSet::PutIconGroup(const TResourceId& group, std::string_view ico, std::string_view file) {
    // The .ico file: ICONDIR (reserved 0, type 1, count) and an entry per image, each
    // checked before the set changes.
    auto bad = [&] { throw EBadImage(file, reason::kBadIcon); };
    if (ico.size() < kIconDirSize || Le16(ico.data()) != 0 || Le16(ico.data() + 2) != 1) bad();
    const std::size_t count = Le16(ico.data() + 4);
    if (count == 0 || ico.size() < kIconDirSize + kIconEntrySize * count) bad();
    for (std::size_t i = 0; i < count; ++i) {
        const char* e = ico.data() + kIconDirSize + kIconEntrySize * i;
        const std::uint32_t size = Le32(e + 8);
        const std::uint32_t offset = Le32(e + 12);
        if (size == 0 || offset > ico.size() || size > ico.size() - offset) bad();
    }

    if (const TResource* old = Find(Id(kRtGroupIcon), group)) {
        for (const std::uint16_t id : GroupIcons(old->data)) Remove(Id(kRtIcon), Id(id));
        Remove(Id(kRtGroupIcon), group);
    }
    std::set<std::uint16_t> taken;
    for (const TResource& r : resources_)
        if (!r.type.Named() && r.type.id == kRtIcon && !r.name.Named()) taken.insert(r.name.id);
    if (taken.size() + count > 0xFFFF) bad();  // no numbers left

    std::string directory(ico.substr(0, kIconDirSize));
    const std::uint16_t language = Language();
    std::uint16_t next = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const char* e = ico.data() + kIconDirSize + kIconEntrySize * i;
        while (taken.count(next) != 0) ++next;
        taken.insert(next);
        // GRPICONDIRENTRY: the ICONDIRENTRY's first 12 bytes, then the RT_ICON's number.
        directory.append(e, 12);
        Append16(directory, next);
        resources_.push_back({Id(kRtIcon), Id(next), language, std::string(ico.substr(Le32(e + 12), Le32(e + 8)))});
    }
    Put(Id(kRtGroupIcon), group, std::move(directory));
}

std::string BuildResourceSection(const std::vector<TResource>& resources, std::uint32_t sectionRva) {
    std::string out;
    AppendResourceSection(out, resources, sectionRva, 0, "the resource section");
    return out;
}

std::string WithResources(const TImage& image, const TResourceSet& resources) {
    const std::string& file = image.File();
    const std::vector<TSection>& sections = image.Sections();
    const TDataDirectory resourceDir = image.Directory(kDirResources);
    const TDataDirectory relocationDir = image.Directory(kDirRelocations);
    auto contains = [](const TSection& s, std::uint32_t rva) {
        return rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize);
    };
    // The resource section: the first that the resource directory points into (as the
    // reader finds it), else the first named ".rsrc".
    if (image.Directories().size() <= kDirResources) throw EBadImage(file, reason::kNoResourceDirectory);
    std::size_t r = sections.size();
    for (std::size_t i = 0; i < sections.size() && r == sections.size(); ++i)
        if (resourceDir.address != 0 ? contains(sections[i], resourceDir.address) : sections[i].name == ".rsrc") r = i;
    if (r == sections.size()) throw EBadImage(file, reason::kNoResourceSection);
    const TSection& rsrc = sections[r];
    const std::uint32_t fileAlignment = image.FileAlignment();
    const std::uint32_t sectionAlignment = image.SectionAlignment();
    if (!PowerOfTwo(fileAlignment) || fileAlignment > 0x10000 || !PowerOfTwo(sectionAlignment))
        throw EBadImage(file, reason::kBadAlignment);

    // The sections after it may only be the relocations, which move behind the new one.
    std::size_t reloc = sections.size();
    // Where the new section's bytes begin: where the old ones did, or (when it had none)
    // after the headers and every other section's bytes.
    const std::uint64_t tableEnd = image.Offsets().sectionTable + kSectionHeaderSize * sections.size();
    std::uint64_t headEnd = rsrc.rawSize != 0 ? rsrc.rawOffset : AlignUp(tableEnd, fileAlignment);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i == r) continue;
        const TSection& s = sections[i];
        const bool isReloc = relocationDir.size != 0 ? contains(s, relocationDir.address) : s.name == ".reloc";
        const bool after = s.virtualAddress > rsrc.virtualAddress;
        if (after) {
            if (!isReloc || reloc != sections.size()) throw EBadImage(file, reason::kSectionAfterResources);
            reloc = i;
            if (s.rawSize != 0 && rsrc.rawSize != 0 && s.rawOffset < rsrc.rawOffset)
                throw EBadImage(file, reason::kSectionAfterResources);
            continue;
        }
        // It stays where it is, below the resources, which may grow.
        if (static_cast<std::uint64_t>(s.virtualAddress) + std::max(s.virtualSize, s.rawSize) > rsrc.virtualAddress)
            throw EBadImage(file, reason::kSectionsOverlap);
        const std::uint64_t rawEnd = static_cast<std::uint64_t>(s.rawOffset) + s.rawSize;
        if (s.rawSize != 0 && rsrc.rawSize != 0 && rawEnd > rsrc.rawOffset)
            throw EBadImage(file, reason::kSectionAfterResources);
        if (rsrc.rawSize == 0 && s.rawSize != 0) headEnd = std::max(headEnd, AlignUp(rawEnd, fileAlignment));
    }
    // No other directory may point into what moves or is made anew.
    for (std::size_t d = 0; d < image.Directories().size(); ++d) {
        const TDataDirectory dir = image.Directory(d);
        if (d == kDirResources || d == kDirCertificates || d == kDirRelocations || dir.size == 0) continue;
        for (const std::size_t moved : {r, reloc}) {
            if (moved == sections.size()) continue;
            const TSection& s = sections[moved];
            const std::uint64_t begin = s.virtualAddress;
            const std::uint64_t end = begin + std::max(s.virtualSize, s.rawSize);
            if (dir.address < end && static_cast<std::uint64_t>(dir.address) + dir.size > begin)
                throw EBadImage(file, reason::kDirectoryIntoMoved);
        }
    }
    if (headEnd < tableEnd)
        throw EBadImage(file, reason::kSectionAfterResources);

    // The head of the file as it is, then the new section, then the relocations.
    // (A head that ends in a section's alignment past the file's end is padded with zeros.)
    std::string out(InMemory(headEnd), '\0');
    image.Source().Read(0, InMemory(std::min<std::uint64_t>(headEnd, image.FileSize())), out.data());
    const std::uint64_t rsrcRaw = headEnd;
    const std::uint32_t relocationRaw = reloc != sections.size() ? sections[reloc].rawSize : 0;
    AppendResourceSection(out, resources.All(), rsrc.virtualAddress, fileAlignment + relocationRaw, file);
    const std::uint64_t rsrcSize = out.size() - rsrcRaw;
    const std::uint64_t rsrcRawSize = AlignUp(rsrcSize, fileAlignment);
    if (rsrcRaw + rsrcRawSize > kMostImage) throw EBadImage(file, reason::kImageTooLarge);
    out.resize(InMemory(rsrcRaw + rsrcRawSize), '\0');

    std::uint64_t imageEnd = 0;
    auto extentEnd = [&](std::uint64_t va, std::uint64_t size) {
        imageEnd = std::max(imageEnd, AlignUp(va + size, sectionAlignment));
    };
    auto header = [&](std::size_t i) { return image.Offsets().sectionTable + kSectionHeaderSize * i; };
    Put32(out, header(r) + 8, static_cast<std::uint32_t>(rsrcSize));
    Put32(out, header(r) + 16, static_cast<std::uint32_t>(rsrcRawSize));
    Put32(out, header(r) + 20, static_cast<std::uint32_t>(rsrcRaw));
    extentEnd(rsrc.virtualAddress, rsrcSize);
    std::uint32_t relocationShift = 0;
    if (reloc != sections.size()) {
        const TSection& s = sections[reloc];
        const std::uint64_t va = AlignUp(rsrc.virtualAddress + rsrcSize, sectionAlignment);
        const std::uint64_t raw = out.size();
        if (va + std::max(s.virtualSize, s.rawSize) > kMostImage || raw + s.rawSize > kMostImage)
            throw EBadImage(file, reason::kImageTooLarge);
        out.resize(InMemory(raw + s.rawSize));
        if (s.rawSize != 0) image.Source().Read(s.rawOffset, s.rawSize, out.data() + raw);
        Put32(out, header(reloc) + 12, static_cast<std::uint32_t>(va));
        Put32(out, header(reloc) + 20, s.rawSize != 0 ? static_cast<std::uint32_t>(raw) : 0);
        relocationShift = static_cast<std::uint32_t>(va) - s.virtualAddress;
        extentEnd(va, s.virtualSize != 0 ? s.virtualSize : s.rawSize);
    }
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (i != r && i != reloc)
            extentEnd(sections[i].virtualAddress,
                      sections[i].virtualSize != 0 ? sections[i].virtualSize : sections[i].rawSize);

    if (imageEnd > kMostImage) throw EBadImage(file, reason::kImageTooLarge);
    const std::uint64_t optional = image.Offsets().optional;
    Put32(out, optional + 8, Le32(out.data() + optional + 8) - rsrc.rawSize + static_cast<std::uint32_t>(rsrcRawSize));
    Put32(out, optional + 56, static_cast<std::uint32_t>(imageEnd));
    const std::uint64_t directories = image.Offsets().directories;
    const std::size_t directoryCount = image.Directories().size();
    if (kDirResources < directoryCount) {
        Put32(out, directories + 8 * kDirResources, rsrc.virtualAddress);
        Put32(out, directories + 8 * kDirResources + 4, static_cast<std::uint32_t>(rsrcSize));
    }
    if (kDirCertificates < directoryCount) {
        Put32(out, directories + 8 * kDirCertificates, 0);
        Put32(out, directories + 8 * kDirCertificates + 4, 0);
    }
    if (kDirRelocations < directoryCount && relocationDir.size != 0)
        Put32(out, directories + 8 * kDirRelocations, relocationDir.address + relocationShift);
    // A COFF symbol table lies in what is cut off.
    const std::uint64_t coff = image.Offsets().coff;
    if (Le32(out.data() + coff + 8) >= rsrcRaw) {
        Put32(out, coff + 8, 0);
        Put32(out, coff + 12, 0);
    }
    Put32(out, image.ChecksumOffset(), ComputeChecksum(out, image.ChecksumOffset()));
    return out;
}

std::string UnsignedContent(std::string_view bytes) {
    const TImage image = TImage::Read(std::make_shared<TViewSource>(bytes), "the image");
    const TDataDirectory certificates = image.Directory(kDirCertificates);
    std::string out(bytes.substr(0, image.Signed() ? certificates.address : bytes.size()));
    const std::uint64_t checksum = image.ChecksumOffset();
    if (checksum + 4 <= out.size()) Put32(out, checksum, 0);
    const std::uint64_t directory = image.Offsets().directories + 8 * kDirCertificates;
    if (kDirCertificates < image.Directories().size() && directory + 8 <= out.size()) {
        Put32(out, directory, 0);
        Put32(out, directory + 4, 0);
    }
    return out;
}

}  // namespace pe
