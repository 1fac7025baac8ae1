// How Uninstall.exe removes itself without a race. A program file cannot be removed
// while it runs, so the uninstaller in the installation folder (the original) does no
// uninstalling of its own:
//
//  1. it copies itself into the temporary folder under a name of its own
//     (Uninstall-XXXXXXXX.exe, eight hexadecimal digits at random, created exclusively:
//     a name that is taken is never opened, the next one is tried);
//     Once written and closed, the copy is opened again for reading, with no one else
//     allowed to write or remove it, and its bytes are compared with its own through that
//     handle: the temporary folder is the user's, and another of the user's processes
//     could otherwise change the file before an elevated original starts it. The handle
//     stays open until the copy has started (the loader's own open shares reading);
//  2. it starts the copy with the installation folder, an inheritable handle to its own
//     process and the write end of an anonymous pipe (the internal switches of
//     app/uninstall_command_line.h, with its own arguments after them), in the temporary
//     folder as the current one, and waits for the pipe;
//  3. the copy runs the uninstall (app/uninstall_run.h), writes its exit code into the
//     pipe and closes it;
//  4. the original returns that code as its own, so that whoever waits for Uninstall.exe
//     (a deployment tool, Apps & features) learns how the uninstall went; a copy that
//     ends without writing one gives 1603;
//  5. the copy waits for the original's process to end, then removes Uninstall.exe and
//     the folders the installation made that held only it (the installation folder, and
//     those above it that the installation made, when they are empty now), and marks
//     itself to be removed when Windows next starts (MoveFileEx with
//     MOVEFILE_DELAY_UNTIL_REBOOT). That mark needs an administrator's rights: a copy
//     without them (an uninstall for one user) stays in the temporary folder, as the log
//     says.
//
// Nothing is removed while the process that runs it exists, and the original never
// guesses how long the copy takes. Portable: what only the system does is IRelayPlatform
// (app/uninstall_relay_win32.cpp); the copy of the file goes through the file-system seam.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/setup_log.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"

namespace app {

namespace texts {
// The copy's name: the prefix, eight hexadecimal digits, the suffix.
inline constexpr const char* kCopyPrefix = "Uninstall-";
inline constexpr const char* kCopySuffix = ".exe";
// How many names are tried before the copy is given up.
inline constexpr int kCopyNameTries = 64;
inline constexpr const char* kCopyNamesTaken = "every name tried is taken";
// Why a copy is not started (ECopyNotHeld).
inline constexpr const char* kCopyOpenForWriting = "another program has it open for writing";
inline constexpr const char* kCopyChanged = "its contents are no longer the uninstaller's";
// The copy's log lines once it has handed over its code (beside the uninstall's own,
// app/uninstall_logic.h).
inline constexpr const char* kLogNotRemoved = "Not removed: ";
inline constexpr const char* kLogRemovedAtRestart = "Removed when Windows next starts: ";
inline constexpr const char* kLogStaysInTemporaryFolder =
    "Left in the temporary folder (no right to have it removed when Windows next starts): ";
}  // namespace texts

// The original could not copy itself into the temporary folder: the folder and why.
class ECopyNotMade : public runtime::Exception {
public:
    ECopyNotMade(const std::string& folder, const std::string& reason)
        : Exception("The uninstaller cannot copy itself into the temporary folder \"" + folder + "\": " + reason) {}
};

// The copy could not be started: its path and the system's reason.
class ECopyNotStarted : public runtime::Exception {
public:
    ECopyNotStarted(const std::string& copy, const std::string& reason)
        : Exception("The uninstaller's temporary copy \"" + copy + "\" cannot be started: " + reason) {}
};

// The copy could not be held unchanged until it starts: its path and why.
class ECopyNotHeld : public runtime::Exception {
public:
    ECopyNotHeld(const std::string& copy, const std::string& reason)
        : Exception("The uninstaller's temporary copy \"" + copy + "\" is not started: " + reason) {}
};

// The copy ended without handing over its exit code.
class ECopyWithoutCode : public runtime::Exception {
public:
    explicit ECopyWithoutCode(const std::string& copy)
        : Exception("The uninstaller's temporary copy \"", copy, "\" ended without telling how the uninstall went") {}
};

// What only the system does for the two halves.
class IRelayPlatform {
public:
    IRelayPlatform() = default;
    IRelayPlatform(const IRelayPlatform&) = delete;
    IRelayPlatform& operator=(const IRelayPlatform&) = delete;

    // ---- the original's ----
    // The running program's file.
    virtual std::string ProgramPath() = 0;
    // The temporary folder, ending in a backslash.
    virtual std::string TemporaryFolder() = 0;
    // A number that an earlier run is unlikely to have drawn.
    virtual std::uint32_t RandomNumber() = 0;
    // Starts the copy with the hand-over of the folder and with these arguments after it,
    // and waits for the exit code that it writes into the pipe. `held` is the copy, open
    // as HoldCopy leaves it: closed once the copy's process exists (or could not be
    // made), not before. Raises ECopyNotStarted; nothing when the copy ended without
    // writing a code.
    virtual std::optional<int> RunCopy(const std::string& copy, const std::string& folder, std::string_view arguments,
                                       std::unique_ptr<runtime::TFileStream> held) = 0;

    // ---- the copy's ----
    // Writes the exit code into the pipe and closes it: the original returns it.
    virtual void HandOverExitCode(int code) = 0;
    // Waits until the original's process has ended.
    virtual void WaitForOriginal() = 0;
    // Marks the file to be removed when Windows next starts; false without the right to.
    virtual bool RemoveAtRestart(const std::string& path) = 0;

protected:
    ~IRelayPlatform() = default;
};

// The installation folder of an uninstaller: the folder of its program file, without a
// backslash at its end (the root keeps its own: C:\).
std::string FolderOfProgram(const std::string& program);

// Copies the program file into the folder (which ends in a backslash) under a name of its
// own, as above, and returns the copy's path. Raises ECopyNotMade.
std::string CopyUnderNewName(runtime::IFileSystem& fileSystem, const std::string& program, const std::string& folder,
                             IRelayPlatform& platform);

// Opens the copy for reading with only reading shared (no one else may write or remove it
// while the stream is open) and compares its bytes with the program's; returns it open.
// Raises ECopyNotHeld: held open for writing by another program, not the same bytes, or
// not opened at all (the system's reason).
std::unique_ptr<runtime::TFileStream> HoldCopy(runtime::IFileSystem& fileSystem, const std::string& program,
                                               const std::string& copy);

// The original's whole run: the copy made, held and run, its exit code returned. Raises
// what CopyUnderNewName, HoldCopy and RunCopy raise, and ECopyWithoutCode; a copy that is
// not started is removed.
int RunThroughCopy(IRelayPlatform& platform, runtime::IFileSystem& fileSystem, std::string_view arguments);

// The copy's end, once its run is over: the code handed over, the original waited for,
// and (when the uninstaller is to go) Uninstall.exe removed from the folder, then each of
// `foldersLeft` (the folders the installation made that the uninstall left, deepest
// first: TUninstallOutcome::foldersLeft) that is empty now; the copy itself marked for
// removal in any case. Each step logged.
void FinishCopy(IRelayPlatform& platform, runtime::IFileSystem& fileSystem, const std::string& folder, int exitCode,
                bool uninstallerGoes, const std::vector<std::string>& foldersLeft, ISetupLog& log);

}  // namespace app
