/*
 * Makes setup and uninstaller executables out of a stub by editing its resources and writing the
 * image anew. Both builders start from WithIdentity, which copies the stub's resources and lays
 * the product's identity over them; SetupImage then adds the archive and settles the uninstaller,
 * and pe::WithResources joins the finished set to the stub. The stub is only read, so one stub can
 * serve several builds. CheckSignedCopy stands apart: it compares an image with what a signer made
 * of it.
 */
#include "tools/kirv/setup_image.h"

#include "app/install_logic.h"
#include "app/product_info.h"
#include "app/uninstaller_file.h"
#include "tools/kirv/package_errors.h"

namespace kirv {

namespace {

constexpr std::uint16_t kRcData = pe::kRtRcData;
// The one version resource, manifest and icon group of a program.
constexpr std::uint16_t kFirst = 1;

pe::TResourceSet WithIdentity(const pe::TImage& stub, const TSetupIdentity& identity) {
    pe::TResourceSet resources(stub.Resources());
    if (!identity.product.empty())
        resources.Put(pe::Id(kRcData), pe::Name(app::kProductResourceName), identity.product);
    if (!identity.version.empty()) resources.Put(pe::Id(pe::kRtVersion), pe::Id(kFirst), identity.version);
    if (!identity.manifest.empty()) resources.Put(pe::Id(pe::kRtManifest), pe::Id(kFirst), identity.manifest);
    if (!identity.icon.empty()) resources.PutIconGroup(pe::Id(kFirst), identity.icon);
    return resources;
}

std::string StubResource(const pe::TImage& stub, const pe::TResourceId& type, const pe::TResourceId& name) {
    // The set searched ends with this call, so the bytes go back by value. A missing resource and
    // one with no bytes both come back as an empty string.
    const pe::TResourceSet resources(stub.Resources());
    const pe::TResource* found = resources.Find(type, name);
    return found != nullptr ? found->data : std::string();
}

}  // namespace

std::string UninstallerImage(const pe::TImage& stub, const TSetupIdentity& identity) {
    return pe::WithResources(stub, WithIdentity(stub, identity));
}

std::string SetupImage(const pe::TImage& stub, const std::string& archive, const TSetupIdentity& identity,
                       const std::string& uninstaller) {
    pe::TResourceSet resources = WithIdentity(stub, identity);
    resources.Put(pe::Name("ARCHIVE"), pe::Name(app::texts::kArchiveResource), archive);
    // The set began as the stub's, which may carry an uninstaller already; without the Remove that
    // one would stay in the setup.
    if (uninstaller.empty())
        resources.Remove(pe::Id(kRcData), pe::Name(app::texts::kUninstallerResourceName));
    else
        resources.Put(pe::Id(kRcData), pe::Name(app::texts::kUninstallerResourceName), uninstaller);
    return pe::WithResources(stub, resources);
}

void CheckSignedCopy(const std::string& what, const std::string& image, const std::string& signedImage) {
    const pe::TImage after = pe::TImage::Read(signedImage, what);
    // Tested before the contents, so that a file without a signature is reported as unsigned
    // whatever else differs.
    if (!after.Signed()) throw ENotSigned(what);
    if (pe::UnsignedContent(image) != pe::UnsignedContent(signedImage)) throw ESignerChangedImage(what);
}

std::string StubManifest(const pe::TImage& stub) { return StubResource(stub, pe::Id(pe::kRtManifest), pe::Id(kFirst)); }

std::string StubUninstaller(const pe::TImage& stub) {
    return StubResource(stub, pe::Id(kRcData), pe::Name(app::texts::kUninstallerResourceName));
}

}  // namespace kirv
