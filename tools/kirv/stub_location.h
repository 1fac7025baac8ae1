// Where the setup stub that `kirv package` writes setups from lies: installed beside the
// tool, so that an installed tree works wherever it is moved.
#pragma once

#include <string>

namespace kirv {

// The stub's file name, in both places it is looked for.
inline constexpr const char* kStubName = "setup-stub.exe";

// The setup stub that goes with the kirv executable at `executable` (a native path):
// `<folder>/../share/kirv/setup-stub.exe` (an installed tree, `bin/kirv` beside
// `share/kirv/`), else `<folder>/setup-stub.exe` (the build tree, where the stub is copied
// beside kirv), where <folder> is the executable's folder. The native path of the first
// of the two that is a file (through links); empty when neither is.
std::string InstalledStubFor(const std::string& executable);

// InstalledStubFor the running executable (platform::ExecutablePath()); empty when there
// is no stub, or the system does not tell the executable's path.
std::string InstalledStub();

}  // namespace kirv
