// setup_product: the identity resources of a setup executable, made at build time.
//
//   setup_product [--description FILE [--folder TEXT]] [--manifest MANIFEST] --icon SAMPLE.ico
//                 ARCHIVE OUT_DIR
//
// Writes into OUT_DIR: version.bin (the version resource), icon.ico (the description's
// icon, or SAMPLE.ico), with a description product.bin (the PRODUCT resource), and with
// --manifest manifest.xml (MANIFEST, app/setup.manifest, for the description's scope:
// asking for an administrator's rights, or for the scope user for none). With
// a description it is checked against ARCHIVE (the archive the setup installs, packed from
// the folder that --folder names in the messages) first. A file is written only when its
// bytes change, so that the build redoes only what depends on a change. Every problem is
// printed, one a line, and the exit status is then 1 (2 for a wrong command line).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "codec/archive_codec.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"
#include "runtime/stream.h"
#include "runtime/string_list.h"
#include "tools/setup_product/product_description.h"

namespace {

constexpr const char* kUsage =
    "usage: setup_product [--description FILE [--folder TEXT]] [--manifest MANIFEST] --icon SAMPLE.ico ARCHIVE "
    "OUT_DIR\n";

// A file held for one read or write, closed on every way out.
struct TFile {
    std::FILE* f;
    TFile(const std::string& path, const char* mode) : f(std::fopen(path.c_str(), mode)) {}
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    ~TFile() {
        if (f != nullptr) std::fclose(f);
    }
};

bool ReadFile(const std::string& path, std::string& bytes) {
    const TFile file(path, "rb");
    if (file.f == nullptr) return false;
    bytes.clear();
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.f)) > 0;) bytes.append(buffer, n);
    return std::ferror(file.f) == 0;
}

// Writes the file unless it holds those bytes already.
bool WriteIfChanged(const std::string& path, const std::string& bytes) {
    std::string old;
    if (ReadFile(path, old) && old == bytes) return true;
    TFile file(path, "wb");
    if (file.f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file.f) != bytes.size()) return false;
    const int closed = std::fclose(file.f);
    file.f = nullptr;
    return closed == 0;
}

// The entry names of the archive, as stored.
std::vector<std::string> EntryNames(const std::string& archive) {
    runtime::TMemoryFileSystem fileSystem;
    runtime::TMemoryResources resources;
    codec::TArchiveCodec codec(fileSystem, resources);
    runtime::TMemoryStream stream(std::vector<std::uint8_t>(archive.begin(), archive.end()));
    runtime::TStringList catalogue;
    codec.ScanArchive(stream, catalogue);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < catalogue.Count(); ++i) names.push_back(catalogue[i]);
    return names;
}

// The icon's path: relative to the description's folder unless it is absolute.
std::string IconPath(const std::string& descriptionFile, const std::string& icon) {
    if (icon.empty() || icon[0] == '/') return icon;
    const std::size_t slash = descriptionFile.rfind('/');
    return slash == std::string::npos ? icon : descriptionFile.substr(0, slash + 1) + icon;
}

int Run(const std::vector<std::string>& args) {
    std::string descriptionFile, folder, sampleIcon, manifestFile;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool value = i + 1 < args.size();
        if (args[i] == "--description" && value) descriptionFile = args[++i];
        else if (args[i] == "--folder" && value) folder = args[++i];
        else if (args[i] == "--icon" && value) sampleIcon = args[++i];
        else if (args[i] == "--manifest" && value) manifestFile = args[++i];
        else positional.push_back(args[i]);
    }
    if (positional.size() != 2 || sampleIcon.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& archiveFile = positional[0];
    const std::string& outDir = positional[1];

    setup_product::TProblems problems;
    setup_product::TDescription description;
    std::string iconFile = sampleIcon;
    if (!descriptionFile.empty()) {
        std::string text;
        if (!ReadFile(descriptionFile, text)) {
            std::fprintf(stderr, "%s: cannot be read\n", descriptionFile.c_str());
            return 1;
        }
        description = setup_product::ParseDescription(text, descriptionFile, problems);
        std::string archive;
        if (!ReadFile(archiveFile, archive)) {
            std::fprintf(stderr, "%s: cannot be read\n", archiveFile.c_str());
            return 1;
        }
        setup_product::CheckDescription(description, EntryNames(archive), descriptionFile,
                                        folder.empty() ? archiveFile : folder, problems);
        if (!description.icon.empty()) iconFile = IconPath(descriptionFile, description.icon);
    }
    std::string icon;
    const char* unreadable = setup_product::ReadIcon(iconFile, icon);
    setup_product::CheckIcon(description, descriptionFile.empty() ? iconFile : descriptionFile, iconFile, unreadable,
                             icon, problems);
    std::string manifest;
    if (!manifestFile.empty()) {
        std::string source;
        if (!ReadFile(manifestFile, source)) {
            std::fprintf(stderr, "%s: cannot be read\n", manifestFile.c_str());
            return 1;
        }
        if (!setup_product::SetupManifest(description, source, manifest)) {
            std::fprintf(stderr, "%s: asks for no administrator's rights (level=\"requireAdministrator\")\n",
                         manifestFile.c_str());
            return 1;
        }
    }
    if (!problems.empty()) {
        for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }

    bool written = WriteIfChanged(outDir + "/version.bin", setup_product::VersionResource(description)) &&
                   WriteIfChanged(outDir + "/icon.ico", icon);
    if (!descriptionFile.empty())
        written = written && WriteIfChanged(outDir + "/product.bin", setup_product::ProductResource(description));
    if (!manifestFile.empty()) written = written && WriteIfChanged(outDir + "/manifest.xml", manifest);
    if (!written) {
        std::fprintf(stderr, "%s: cannot be written\n", outDir.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup_product: %s\n", e.what());
        return 1;
    }
}
