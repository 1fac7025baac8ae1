// Any bytes as a program image whose resources `kirv package` rewrites (a stub given by
// the user is outside input too). The property: for an image the reader accepts, the
// writer raises nothing but EBadImage, and the image it writes is read back with the
// same resources, unsigned and with a checksum that is right.
#include <memory>

#include "fuzz_support.h"
#include "tools/pe/pe_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4 * 1024 * 1024) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<pe::TResource> resources;
    std::string rewritten;
    try {
        const pe::TImage image = pe::TImage::Read(std::make_shared<pe::TViewSource>(bytes), "fuzz.exe");
        // Resources of a few MB at most: a hostile tree may list one range many times.
        std::uint64_t total = 0;
        for (const pe::TResourceEntry& e : image.ResourceEntries()) total += e.size;
        if (total > 16 * 1024 * 1024) return 0;
        resources = image.Resources();
        pe::TResourceSet set(resources);
        set.Put(pe::Id(pe::kRtRcData), pe::Name("FUZZ"), "added");
        rewritten = pe::WithResources(image, set);
        resources = set.All();
    } catch (const pe::EBadImage&) {
        return 0;
    } catch (...) {
        fuzz::Check(false, "an exception other than EBadImage");
    }
    try {
        const pe::TImage again = pe::TImage::Read(rewritten, "rewritten.exe");
        fuzz::Check(!again.Signed(), "a rewritten image still signed");
        fuzz::Check(pe::ComputeChecksum(rewritten, again.ChecksumOffset()) == again.Checksum(), "a wrong checksum");
        for (const pe::TResource& r : resources) {
            const pe::TResourceEntry* found = nullptr;
            for (const pe::TResourceEntry& e : again.ResourceEntries())
                if (e.type.Matches(r.type) && e.name.Matches(r.name) && e.language == r.language) found = &e;
            fuzz::Check(found != nullptr && again.Data(*found) == r.data, "a resource lost or changed");
        }
    } catch (...) {
        fuzz::Check(false, "a rewritten image that cannot be read back");
    }
    return 0;
}
