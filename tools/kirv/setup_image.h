// A setup executable made of the stub: the stub's program with the product's archive,
// its identity and its uninstaller put in as resources. Nothing is compiled or linked;
// the stub's resource section is rebuilt (tools/pe), so the same stub, archive and
// identity give the same bytes.
//
// The resources a setup carries:
//
//   type         name          what                                   made by
//   ARCHIVE      DATA          the archive it installs                kirv create
//   RCDATA (10)  PRODUCT       the product's texts and names          ProductResource
//   RCDATA (10)  UNINSTALLER   Uninstall.exe, with the same identity  UninstallerImage
//   VERSION (16) 1             the version resource                   VersionResource
//   MANIFEST(24) 1             the manifest, for the product's scope  SetupManifest
//   GROUP_ICON   1             the icon, with its images (ICON, 3)    the .ico file
//
// (The setup's side: app/install_logic.h, app/product_info.h, app/uninstaller_file.h.)
// Uninstall.exe carries the same identity but no archive and no uninstaller.
#pragma once

#include <string>

#include "tools/pe/pe_image.h"
#include "tools/pe/pe_resources.h"

namespace kirv {

// What makes a setup the product's: each resource's bytes, empty where the stub's own
// stays (the product's when no description was given, the icon when none is named).
struct TSetupIdentity {
    std::string product;   // PRODUCT
    std::string version;   // VS_VERSIONINFO
    std::string manifest;  // the manifest's text
    std::string icon;      // an .ico file's bytes
};

// The uninstaller stub made into the product's Uninstall.exe.
std::string UninstallerImage(const pe::TImage& stub, const TSetupIdentity& identity);

// The setup stub made into the product's setup: the archive, the identity and the
// uninstaller (empty: the setup carries none, and leaves none).
std::string SetupImage(const pe::TImage& stub, const std::string& archive, const TSetupIdentity& identity,
                       const std::string& uninstaller);

// The stub's manifest, as the source SetupManifest makes the product's of; empty when
// the stub has none.
std::string StubManifest(const pe::TImage& stub);

// The uninstaller that the setup stub carries; empty when it carries none.
std::string StubUninstaller(const pe::TImage& stub);

// Raises ENotSigned or ESignerChangedImage unless `signedImage` is `image` with a
// signature added and nothing else changed (the checksum aside); `what` names it.
void CheckSignedCopy(const std::string& what, const std::string& image, const std::string& signedImage);

}  // namespace kirv
