// kirv info: the product identity that a setup program carries, as the setup itself
// reads it (its PRODUCT resource, or the sample's values without one), the version
// resource's ProductVersion, its archive's entry count and whether it is signed; one
// "key: value" line each, in a
// fixed order, for scripts.
#include <cstdio>
#include <string>

#include "app/product_info.h"
#include "runtime/memory/memory_resources.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/streams.h"
#include "tools/kirv/tool_errors.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/pe_version.h"

namespace kirv {

namespace {

// A text of the PRODUCT resource (Windows-1252) as the console shows names.
std::string Shown(const char* text) { return Printable(platform::NativeName(text)); }

void Line(const char* key, const std::string& value) { std::printf("%s: %s\n", key, value.c_str()); }

// The product's name: its setup's caption is NAME " Setup"; otherwise the title.
std::string ProductName(const app::TProductInfo& info) {
    static constexpr std::string_view kSuffix = " Setup";
    const std::string_view caption = info.Caption;
    if (caption.size() > kSuffix.size() && caption.substr(caption.size() - kSuffix.size()) == kSuffix)
        return std::string(caption.substr(0, caption.size() - kSuffix.size()));
    return info.Title;
}

}  // namespace

int RunInfo(const TInfoOptions& options, TConsole&) {
    codec::TArchiveCodec codec(runtime::PlatformFileSystem(), runtime::PlatformResources());
    const TOpenedArchive archive = OpenArchive(codec, options.setup);
    if (!archive.inProgram) throw ENotASetup(options.setup);
    const std::unique_ptr<runtime::TStream> file = archive.OpenWhole(codec.FileSystem());
    const pe::TImage image = pe::TImage::Read(std::make_shared<pe::TStreamSource>(*file), options.setup);

    // The PRODUCT resource through the resource seam, as the setup reads its own.
    runtime::TMemoryResources resources;
    const pe::TResourceEntry* product = image.Find(pe::Id(pe::kRtRcData), pe::Name(app::kProductResourceName));
    if (product != nullptr) {
        const std::string bytes = image.Data(*product);
        resources.AddResource("", app::kProductResourceType, app::kProductResourceName,
                              std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    app::TProductInfo info;
    info.Read(resources);
    std::int64_t expanded = 0;
    for (const codec::TArchiveEntry& e : archive.entries) expanded += e.header.ExpandedSize;

    Line("name", Shown(ProductName(info).c_str()));
    Line("title", Shown(info.Title));
    Line("version", Shown(info.Version));
    // The version resource's, which the Explorer shows: a cross-check of the above.
    const pe::TResourceEntry* version = image.Find(pe::Id(pe::kRtVersion), pe::Id(1));
    Line("product-version", version != nullptr ? pe::VersionString(image.Data(*version), "ProductVersion") : "");
    Line("company", Shown(info.Publisher));
    Line("folder", Shown(info.Destination));
    Line("id", Shown(info.Id));
    Line("scope", app::UserScope(info) ? app::kScopeUser : app::kScopeMachine);
    Line("url", Shown(info.Url));
    Line("product", product != nullptr ? "resource" : "sample (no PRODUCT resource)");
    Line("entries", std::to_string(archive.entries.size()));
    Line("size", std::to_string(expanded));
    Line("uninstaller", image.Find(pe::Id(pe::kRtRcData), pe::Name("UNINSTALLER")) != nullptr ? "yes" : "no");
    Line("signed", image.Signed() ? "yes" : "no");
    return 0;
}

}  // namespace kirv
