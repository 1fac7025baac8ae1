// The self-removal's system calls on Windows (app/uninstall_relay.h): the process and
// pipe of the hand-over, the temporary folder, the removal at the next start.
#pragma once

#include <memory>
#include <optional>

#include "app/uninstall_command_line.h"
#include "app/uninstall_relay.h"
#include "runtime/win32/handle.h"

namespace app {

class TWin32Relay final : public IRelayPlatform {
public:
    // The copy's hand-over (its handles, taken over and closed when it goes), or none in
    // the original.
    explicit TWin32Relay(const std::optional<THandOver>& handOver);

    std::string ProgramPath() override;
    std::string TemporaryFolder() override;
    std::uint32_t RandomNumber() override;
    std::optional<int> RunCopy(const std::string& copy, const std::string& folder, std::string_view arguments,
                               std::unique_ptr<runtime::TFileStream> held) override;
    void HandOverExitCode(int code) override;
    void WaitForOriginal() override;
    bool RemoveAtRestart(const std::string& path) override;

private:
    runtime::win32::FileHandle original_;  // the original's process (the copy's)
    runtime::win32::FileHandle pipe_;      // the pipe's write end (the copy's)
    std::uint32_t seed_;
};

}  // namespace app
