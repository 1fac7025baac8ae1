// The failures of kirv package, each with its one message text.
#pragma once

#include <string>

#include "runtime/exception.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

// Fixes the wording of every failure of the package command in one place: whoever throws passes at
// most a path or two, and the constructor builds the whole message from them. The path of the file
// at fault leads the message, so the user sees first what was refused. The type is what tells a
// catcher the failures apart.
class ENoOutputFolder : public runtime::Exception {
public:
    ENoOutputFolder(const std::string& setup, const std::string& folder)
        : Exception(setup + ": cannot be written: the folder " + folder + " does not exist") {}
};

class ESetupExists : public runtime::Exception {
public:
    explicit ESetupExists(const std::string& setup) : Exception(setup + ": the file exists (-f replaces it)") {}
};

// The only one here that derives from EUsage, so a handler for usage errors takes it. It names no
// path, as there is no file to blame.
class ENoStub : public EUsage {
public:
    ENoStub()
        : EUsage("no setup stub: this kirv was installed without share/kirv/setup-stub.exe; "
                 "give the stub with --stub FILE") {}
};

class EStubWithoutUninstaller : public runtime::Exception {
public:
    explicit EStubWithoutUninstaller(const std::string& stub)
        : Exception(stub + ": not a setup stub: it carries no uninstaller (RCDATA UNINSTALLER)") {}
};

class EStubManifest : public runtime::Exception {
public:
    explicit EStubManifest(const std::string& stub)
        : Exception(stub + ": not a setup stub: its manifest asks for no administrator's rights "
                           "(level=\"requireAdministrator\")") {}
};

// Not an error: said of a setup made without a description.
inline constexpr const char* kSampleIdentity =
    "no --product: the setup has the sample's identity (Quillon 2.03 by Kestrova, Inc., "
    "C:\\Program Files\\Quillon; its shortcut starts QUILLON.EXE)";

// By its wording the limit itself is refused: 2,147,483,648 bytes are too many, one byte less is
// not.
class EFileTooLargeToRead : public runtime::Exception {
public:
    explicit EFileTooLargeToRead(const std::string& path) : Exception(path + ": 2 GiB or larger") {}
};

// What the signer handed back is no signed copy of what it was given.
class ENotSigned : public runtime::Exception {
public:
    explicit ENotSigned(const std::string& setup)
        : Exception(setup + ": the signer ended without error but the file carries no signature") {}
};

// Unlike ENotSigned, for a file left without a signature, this one is for an image altered outside
// it.
class ESignerChangedImage : public runtime::Exception {
public:
    explicit ESignerChangedImage(const std::string& setup)
        : Exception(setup + ": the signer changed more than the signature: refused") {}
};

}  // namespace kirv
