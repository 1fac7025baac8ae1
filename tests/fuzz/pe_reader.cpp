// Any bytes as a 32-bit program image that kirv reads a setup from. The property: the
// reader raises nothing but EBadImage, reads nothing outside the bytes (the source
// refuses such a read with another exception), and every resource it lists lies inside
// them and can be loaded (a version resource's strings read within its bytes too).
#include <memory>

#include "fuzz_support.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4 * 1024 * 1024) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const pe::TImage image = pe::TImage::Read(std::make_shared<pe::TViewSource>(bytes), "fuzz.exe");
        for (const pe::TResourceEntry& e : image.ResourceEntries()) {
            fuzz::Check(e.offset <= size && e.size <= size - e.offset, "a resource outside the file");
            fuzz::Check(image.Data(e).size() == e.size, "a resource loaded at another size");
            if (e.type.Matches(pe::Id(pe::kRtVersion))) (void)pe::VersionString(image.Data(e), "ProductVersion");
        }
        (void)image.Find(pe::Name("ARCHIVE"), pe::Name("DATA"));
        (void)image.Signed();
    } catch (const pe::EBadImage&) {
        // The expected answer to a bad image.
    } catch (...) {
        fuzz::Check(false, "an exception other than EBadImage");
    }
    return 0;
}
