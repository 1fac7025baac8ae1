// The hold on the uninstaller's temporary copy on the system's file system (under Wine):
// a copy that another handle may write is refused; a held copy can be neither written,
// removed nor renamed by anyone else, while an open as the loader makes it still succeeds.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "app/uninstall_relay.h"
#include "runtime/file_system.h"
#include "runtime/win32/handle.h"
#include "tests/support/win32_files.h"

namespace {

using runtime::win32::FileHandle;
using runtime::win32::TakeFile;

FileHandle Open(const std::string& path, DWORD access, DWORD share) {
    return TakeFile(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class HeldCopy : public ::testing::Test {
protected:
    HeldCopy() {
        test_support::WriteWholeFile(program_, "MZ the uninstaller");
        test_support::WriteWholeFile(copy_, "MZ the uninstaller");
    }
    test_support::TempFolder folder_;
    const std::string program_ = folder_.Path() + "Uninstall.exe";
    const std::string copy_ = folder_.Path() + "Uninstall-0000002A.exe";
};

TEST_F(HeldCopy, NoOneElseMayWriteRemoveOrRenameItTheLoaderMayOpenIt) {
    const std::unique_ptr<runtime::TFileStream> held = app::HoldCopy(runtime::PlatformFileSystem(), program_, copy_);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(static_cast<bool>(Open(copy_, GENERIC_WRITE, kShareAll)));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::DeleteFileA(copy_.c_str()));
    EXPECT_FALSE(::MoveFileA(copy_.c_str(), (folder_.Path() + "aside.exe").c_str()));
    EXPECT_TRUE(static_cast<bool>(Open(copy_, GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ | FILE_SHARE_DELETE)));
    EXPECT_EQ(test_support::ReadWholeFile(copy_), "MZ the uninstaller");
}

TEST_F(HeldCopy, ACopyAnotherHandleMayWriteIsRefused) {
    const FileHandle theirs = Open(copy_, GENERIC_READ | GENERIC_WRITE, kShareAll);
    ASSERT_TRUE(static_cast<bool>(theirs));
    std::string message;
    try {
        app::HoldCopy(runtime::PlatformFileSystem(), program_, copy_);
    } catch (const app::ECopyNotHeld& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "The uninstaller's temporary copy \"" + copy_ + "\" is not started: " +
                           app::texts::kCopyOpenForWriting);
}

}  // namespace
