#include "app/uninstall_relay_win32.h"

#include <windows.h>

#include <string>

#include "toolkit/application.h"

namespace app {

namespace {

using runtime::win32::FileHandle;

// How long the copy waits for the original to end once it has its code (the original
// returns at once; a wait that runs out leaves Uninstall.exe, which is then still running).
constexpr DWORD kOriginalEndMs = 60000;

HANDLE HandleOf(std::uint32_t number) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number)); }
std::uint32_t NumberOf(HANDLE handle) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)); }

std::string SystemReason(DWORD error) { return runtime::EInOutError(error).Message(); }

}  // namespace

TWin32Relay::TWin32Relay(const std::optional<THandOver>& handOver)
    : seed_(::GetTickCount() ^ (::GetCurrentProcessId() << 16)) {
    if (handOver) {
        original_.Reset(HandleOf(handOver->originalProcess));
        pipe_.Reset(HandleOf(handOver->pipe));
    }
}

std::string TWin32Relay::ProgramPath() { return toolkit::Application.ExeName(); }

std::string TWin32Relay::TemporaryFolder() {
    char folder[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathA(sizeof folder, folder);
    std::string path = n > 0 && n < sizeof folder ? std::string(folder, n) : std::string();
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

std::uint32_t TWin32Relay::RandomNumber() {
    // xorshift32 from the clock and the process's number: the names need only differ,
    // the exclusive create makes each one the copy's own.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
}

std::optional<int> TWin32Relay::RunCopy(const std::string& copy, const std::string& folder, std::string_view arguments,
                                        std::unique_ptr<runtime::TFileStream> held) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, nullptr, 0)) throw ECopyNotStarted(copy, SystemReason(::GetLastError()));
    const FileHandle reading(readEnd);
    FileHandle writing(writeEnd);
    // The two handles the copy inherits, and no other of this process's.
    HANDLE self = nullptr;
    if (!::SetHandleInformation(writing.Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ||
        !::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self, SYNCHRONIZE,
                           TRUE, 0))
        throw ECopyNotStarted(copy, SystemReason(::GetLastError()));
    FileHandle inheritedSelf(self);

    const THandOver handOver{folder, NumberOf(inheritedSelf.Get()), NumberOf(writing.Get())};
    std::string commandLine = "\"" + copy + "\" " + HandOverArguments(handOver, arguments);
    std::string temporary = copy.substr(0, copy.find_last_of('\\') + 1);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, temporary.c_str(),
                          &startup, &started))
        throw ECopyNotStarted(copy, SystemReason(::GetLastError()));
    const FileHandle process(started.hProcess);
    const FileHandle thread(started.hThread);
    // The process exists with its image mapped from the bytes compared: the hold is over.
    held.reset();
    // Only the copy holds the write end now: when it ends, the pipe does too.
    writing.Reset();
    inheritedSelf.Reset();

    unsigned char bytes[4] = {};
    DWORD got = 0;
    while (got < sizeof bytes) {
        DWORD n = 0;
        if (!::ReadFile(reading.Get(), bytes + got, sizeof bytes - got, &n, nullptr) || n == 0) return std::nullopt;
        got += n;
    }
    return static_cast<int>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

void TWin32Relay::HandOverExitCode(int code) {
    if (!pipe_) return;
    const auto value = static_cast<std::uint32_t>(code);
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    DWORD written = 0;
    ::WriteFile(pipe_.Get(), bytes, sizeof bytes, &written, nullptr);
    pipe_.Reset();
}

void TWin32Relay::WaitForOriginal() {
    if (original_) ::WaitForSingleObject(original_.Get(), kOriginalEndMs);
    original_.Reset();
}

bool TWin32Relay::RemoveAtRestart(const std::string& path) {
    return ::MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

}  // namespace app
