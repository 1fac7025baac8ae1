// kirv package: a setup executable for a folder of files (or an archive made before),
// made of the setup stub that ships with kirv: the folder packed as `create` packs it,
// the product description read and checked against the archive, and the stub's
// resources rewritten (setup_image.h). Nothing else runs but the signer. Everything that
// can be checked is checked before anything is packed; the setup is written beside its
// final name, signed there, and renamed into place, so that a failure leaves no partial
// setup (and keeps an older one): temporary_file.h.
#include <memory>
#include <string>
#include <vector>

#include "app/uninstall_entry.h"
#include "codec/archive_codec.h"
#include "runtime/exception.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"
#include "runtime/stream.h"
#include "runtime/string_list.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/options.h"
#include "tools/kirv/package_errors.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/setup_image.h"
#include "tools/kirv/signing.h"
#include "tools/kirv/stub_location.h"
#include "tools/kirv/temporary_file.h"
#include "tools/kirv/tool_errors.h"
#include "tools/pe/pe_image.h"
#include "tools/setup_product/product_description.h"

namespace kirv {

namespace {

// The largest file read whole: a stub, a description, an archive made before.
constexpr std::int64_t kLargestRead = INT32_MAX;

std::string ReadWhole(runtime::IFileSystem& fs, const std::string& path) {
    const std::unique_ptr<runtime::TFileStream> in =
        fs.OpenFileStream(path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite);
    if (!in) throw ECannotOpen(path, OpenFailureReason(fs, path));
    const std::int64_t size = in->Size();
    if (size > kLargestRead) throw EFileTooLargeToRead(path);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0) in->ReadBuffer(bytes.data(), static_cast<std::int32_t>(size));
    return bytes;
}

// The folder OUT is written in, "." for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(std::string("/") + platform::kSeparator);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(std::string("/") + platform::kSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry names of an archive, as stored.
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

void Write(TTemporaryFile& file, const std::string& bytes) {
    file.Stream().WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    file.Close();
}

// Signs `image` (a PE file's bytes) through a file beside `final`, and gives the signed
// bytes.
std::string Signed(runtime::IFileSystem& fs, const TSigning& signing, const std::string& final,
                   const std::string& image) {
    TTemporaryFile file(fs, final);
    Write(file, image);
    SignFile(signing, platform::NativePath(file.Path()));
    return ReadWhole(fs, file.Path());
}

}  // namespace

int RunPackage(const TPackageOptions& options, TConsole& console) {
    runtime::IFileSystem& fs = runtime::PlatformFileSystem();

    // Whatever can be checked before packing: where the setup goes, the signer, the stub,
    // the description.
    const platform::PathInfo outFolder = platform::Inspect(platform::NativePath(FolderOf(options.output)));
    if (outFolder.kind != platform::PathKind::Folder) throw ENoOutputFolder(options.output, FolderOf(options.output));
    const platform::PathInfo out = platform::Inspect(platform::NativePath(options.output));
    if (out.kind == platform::PathKind::Folder) throw ECannotOpen(options.output, "Is a directory");
    if (out.kind != platform::PathKind::Missing && !options.force) throw ESetupExists(options.output);
    CheckSigning(options.signing);

    std::string stubPath = options.stub;
    if (stubPath.empty()) stubPath = InstalledStub();
    if (stubPath.empty()) throw ENoStub();
    const pe::TImage stub = pe::TImage::Read(ReadWhole(fs, stubPath), stubPath);
    const std::string uninstallerStubBytes = StubUninstaller(stub);
    if (uninstallerStubBytes.empty() && !options.noUninstaller) throw EStubWithoutUninstaller(stubPath);

    setup_product::TProblems problems;
    setup_product::TDescription description;
    if (!options.product.empty())
        description = setup_product::ParseDescription(ReadWhole(fs, options.product), options.product, problems);

    // The archive: the folder packed as create packs it (the same bytes at any -j), or
    // the archive file given.
    const platform::PathInfo input = platform::Inspect(platform::NativePath(options.input));
    std::string archive;
    if (input.kind == platform::PathKind::Folder) {
        TCreateOptions create;
        create.method = "lzh";
        create.dereference = options.dereference;
        create.jobs = options.jobs;
        create.folder = options.input;
        create.paths = {"."};
        create.archive = "-";
        runtime::TMemoryStream packed;
        create.intoMemory = &packed;
        if (const int status = RunCreate(create, console); status != 0) return status;
        archive.assign(packed.Bytes().begin(), packed.Bytes().end());
    } else if (input.kind == platform::PathKind::File) {
        archive = ReadWhole(fs, options.input);
    } else {
        throw ECannotOpen(options.input, OpenFailureReason(fs, options.input));
    }

    // The description against the archive; its icon. Without one the setup has the
    // sample's identity, and what of the sample's is not in the folder is said.
    std::string icon;
    if (options.product.empty()) {
        console.Note(kSampleIdentity);
        setup_product::TProblems missing;
        setup_product::CheckDescription(description, EntryNames(archive), "the sample's identity", options.input,
                                        missing);
        for (const std::string& problem : missing) console.Note("warning: " + problem);
    } else {
        setup_product::CheckDescription(description, EntryNames(archive), options.product, options.input, problems);
        if (!description.icon.empty()) {
            const std::string iconFile = IconPath(options.product, description.icon);
            const char* unreadable = setup_product::ReadIcon(iconFile, icon);
            setup_product::CheckIcon(description, options.product, iconFile, unreadable, icon, problems);
        }
    }
    for (const std::string& problem : problems) console.Error(problem);
    if (!problems.empty()) return kExitData;

    TSetupIdentity identity;
    identity.icon = icon;
    if (!options.product.empty()) identity.product = setup_product::ProductResource(description);
    if (!setup_product::SetupManifest(description, StubManifest(stub), identity.manifest))
        throw EStubManifest(stubPath);
    // The signer may add its signature and change nothing else.
    TSigning signing = options.signing;
    signing.productName = description.name;
    signing.url = description.url;
    signing.checkSigned = [&](const std::string& before, const std::string& after) {
        CheckSignedCopy(options.output, before, after);
    };

    std::string uninstaller;
    if (!options.noUninstaller) {
        identity.version = setup_product::VersionResource(description, app::texts::kUninstaller);
        uninstaller = UninstallerImage(pe::TImage::Read(uninstallerStubBytes, stubPath), identity);
        if (signing.kind != TSigning::TKind::None) uninstaller = Signed(fs, signing, options.output, uninstaller);
    }
    identity.version = setup_product::VersionResource(description, FileNameOf(options.output));
    const std::string setup = SetupImage(stub, archive, identity, uninstaller);

    TTemporaryFile file(fs, options.output);
    Write(file, setup);
    if (signing.kind != TSigning::TKind::None) SignFile(signing, platform::NativePath(file.Path()));
    file.PutInPlace();
    if (!console.Quiet())
        console.Note(options.output + ": a setup of " + std::to_string(EntryNames(archive).size()) + " files, " +
                     std::to_string(setup.size()) + " bytes" +
                     (signing.kind != TSigning::TKind::None ? ", signed" : ""));
    return 0;
}

}  // namespace kirv
