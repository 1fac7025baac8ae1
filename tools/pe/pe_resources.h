// Rewriting a program image's resources: an editable set of resources, the resource
// section built from it in the layout Windows expects, and the image written again with
// that section in place of its own. The same image and resources give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pe/pe_image.h"

namespace pe {

// The language of new resources when the image has none: US English.
inline constexpr std::uint16_t kDefaultLanguage = 0x0409;

class TResourceSet {
public:
    // The resources as an image gives them; of two with the same type, name and
    // language the first is kept.
    explicit TResourceSet(std::vector<TResource> resources);

    // Replaces the resource of that type and name (keeping its language; other languages
    // of it are removed), or adds it in the set's language: that of its first resource,
    // kDefaultLanguage for an empty set.
    void Put(TResourceId type, TResourceId name, std::string data);
    // Adds or replaces the resource of that type, name and language.
    void Put(TResourceId type, TResourceId name, std::uint16_t language, std::string data);
    // Removes the resource of that type and name, every language of it.
    void Remove(const TResourceId& type, const TResourceId& name);
    const TResource* Find(const TResourceId& type, const TResourceId& name) const;
    // Makes the icon group `group` of an .ico file's images: one RT_ICON per image,
    // numbered from 1 on past the numbers other groups' icons take, and the RT_GROUP_ICON
    // directory that lists them. An existing group of that name is replaced, and the
    // RT_ICON entries it listed are removed. Raises EBadImage (reason::kBadIcon, naming
    // `file`) for a file that is no icon or is damaged, and leaves the set as it was.
    void PutIconGroup(const TResourceId& group, std::string_view icoFile, std::string_view file = "icon file");

    const std::vector<TResource>& All() const { return resources_; }
    std::uint16_t Language() const;

private:
    std::vector<TResource> resources_;
};

// The bytes of a resource section for `resources` placed at `sectionRva`: the directory
// tree (at each of its three levels named entries first, in the order of their names in
// upper case, then numbered ones in ascending order), the names (in upper case, as
// resource compilers write them), the data entries and each resource's data aligned to
// 8 bytes. Every time stamp and version field is zero.
std::string BuildResourceSection(const std::vector<TResource>& resources, std::uint32_t sectionRva);

// The image's bytes with `resources` as its resource section. The resource section must
// be the image's last, or followed only by .reloc, which moves after it (its contents
// do not depend on where it lies). A certificate table and any bytes after the last
// section are dropped: the new image is unsigned. The headers' sizes, the resource and
// relocation directories and the checksum are made anew; every other byte stays.
// `file` names the image in messages. Raises EBadImage for the layouts it cannot rewrite.
std::string WithResources(const TImage& image, const TResourceSet& resources);

// The image's bytes with the checksum and the certificate directory zeroed and the
// certificate table cut off: equal before and after a signer that added nothing else.
std::string UnsignedContent(std::string_view image);

}  // namespace pe
