#include "app/uninstall_relay.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/main_layout.h"
#include "app/uninstall_entry.h"
#include "app/uninstall_logic.h"

namespace app {

namespace {

std::string HexDigits(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) digits[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return digits;
}

std::string SystemReason(runtime::IFileSystem& fs) { return runtime::EInOutError(fs.LastError()).Message(); }

}  // namespace

std::string FolderOfProgram(const std::string& program) {
    const std::size_t slash = program.find_last_of('\\');
    if (slash == std::string::npos) return {};
    // "C:\Uninstall.exe": the root, with its backslash.
    if (slash == 2 && program[1] == ':') return program.substr(0, 3);
    return program.substr(0, slash);
}

std::string CopyUnderNewName(runtime::IFileSystem& fs, const std::string& program, const std::string& folder,
                             IRelayPlatform& platform) {
    const std::unique_ptr<runtime::TFileStream> source =
        fs.OpenFileStream(program, runtime::FileAccess::Read, runtime::FileShare::Read);
    if (!source) throw ECopyNotMade(folder, SystemReason(fs));
    for (int attempt = 0; attempt < texts::kCopyNameTries; ++attempt) {
        const std::string copy = folder + texts::kCopyPrefix + HexDigits(platform.RandomNumber()) + texts::kCopySuffix;
        std::string reason;
        {
            const std::unique_ptr<runtime::TFileStream> target = fs.CreateNewFileStream(copy);
            if (!target) {
                if (fs.LastError() == runtime::kErrorFileExists || fs.LastError() == runtime::kErrorAlreadyExists)
                    continue;  // taken: the next name
                throw ECopyNotMade(folder, SystemReason(fs));
            }
            try {
                source->SetPosition(0);
                target->CopyFrom(*source, source->Size());
            } catch (const runtime::Exception& e) {
                reason = e.Message();
            }
        }
        if (reason.empty()) return copy;
        fs.EraseFile(copy);
        throw ECopyNotMade(folder, reason);
    }
    throw ECopyNotMade(folder, texts::kCopyNamesTaken);
}

namespace {

// Whether the two streams hold the same bytes, each read from its start.
bool SameBytes(runtime::TStream& a, runtime::TStream& b) {
    if (a.Size() != b.Size()) return false;
    a.SetPosition(0);
    b.SetPosition(0);
    std::vector<std::uint8_t> left(64 * 1024);
    std::vector<std::uint8_t> right(left.size());
    for (std::int32_t rest = a.Size(); rest > 0;) {
        const std::int32_t n = std::min(rest, static_cast<std::int32_t>(left.size()));
        a.ReadBuffer(left.data(), n);
        b.ReadBuffer(right.data(), n);
        if (!std::equal(left.begin(), left.begin() + n, right.begin())) return false;
        rest -= n;
    }
    return true;
}

}  // namespace

std::unique_ptr<runtime::TFileStream> HoldCopy(runtime::IFileSystem& fs, const std::string& program,
                                               const std::string& copy) {
    std::unique_ptr<runtime::TFileStream> held =
        fs.OpenFileStream(copy, runtime::FileAccess::Read, runtime::FileShare::Read);
    if (!held) {
        // Sharing only reading is refused while another handle may write.
        throw ECopyNotHeld(copy, fs.LastError() == runtime::kErrorSharingViolation ? texts::kCopyOpenForWriting
                                                                                   : SystemReason(fs));
    }
    const std::unique_ptr<runtime::TFileStream> source =
        fs.OpenFileStream(program, runtime::FileAccess::Read, runtime::FileShare::Read);
    if (!source) throw ECopyNotHeld(copy, SystemReason(fs));
    bool same = false;
    try {
        same = SameBytes(*source, *held);
    } catch (const runtime::Exception& e) {
        throw ECopyNotHeld(copy, e.Message());
    }
    if (!same) throw ECopyNotHeld(copy, texts::kCopyChanged);
    return held;
}

int RunThroughCopy(IRelayPlatform& platform, runtime::IFileSystem& fs, std::string_view arguments) {
    const std::string program = platform.ProgramPath();
    const std::string copy = CopyUnderNewName(fs, program, platform.TemporaryFolder(), platform);
    std::optional<int> code;
    try {
        code = platform.RunCopy(copy, FolderOfProgram(program), arguments, HoldCopy(fs, program, copy));
    } catch (...) {
        // Never started: nothing else would remove it (the held stream is closed by now).
        fs.EraseFile(copy);
        throw;
    }
    if (!code) throw ECopyWithoutCode(copy);
    return *code;
}

void FinishCopy(IRelayPlatform& platform, runtime::IFileSystem& fs, const std::string& folder, int exitCode,
                bool uninstallerGoes, const std::vector<std::string>& foldersLeft, ISetupLog& log) {
    platform.HandOverExitCode(exitCode);
    platform.WaitForOriginal();
    if (uninstallerGoes) {
        const std::string uninstaller = WithBackslash(folder) + texts::kUninstaller;
        if (fs.EraseFile(uninstaller)) {
            LogName(log, texts::kLogRemoved, uninstaller);
            // (A folder that still holds more was named by the uninstall as left.)
            for (const std::string& made : foldersLeft)
                if (fs.RemoveDir(made)) LogName(log, texts::kLogFolderRemoved, made);
        } else {
            log.Line(texts::kLogNotRemoved + uninstaller + " (" + SystemReason(fs) + ")");
        }
    }
    const std::string self = platform.ProgramPath();
    log.Line((platform.RemoveAtRestart(self) ? texts::kLogRemovedAtRestart : texts::kLogStaysInTemporaryFolder) + self);
}

}  // namespace app
