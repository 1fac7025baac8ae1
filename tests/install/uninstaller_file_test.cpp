// The setup writing the uninstaller it carries into the installation folder: the
// resource's bytes as Uninstall.exe, over an earlier one, and what a failure on the way
// leaves (the earlier uninstaller as it was, no part file).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/uninstaller_file.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"

namespace {

const std::vector<std::uint8_t> kProgram = {'M', 'Z', 0x90, 0x00, 'n', 'e', 'w'};
const std::vector<std::uint8_t> kEarlier = {'M', 'Z', 'o', 'l', 'd'};

class UninstallerFile : public ::testing::Test {
protected:
    UninstallerFile() {
        resources_.AddResource("", "#10", "UNINSTALLER", kProgram);
        fs_.AddFolder("C:\\Program Files\\Quillon");
    }
    bool Write(const std::string& folder = "C:\\Program Files\\Quillon") {
        return app::WriteUninstaller(resources_, fs_, folder);
    }

    runtime::TMemoryResources resources_;
    runtime::TMemoryFileSystem fs_;
    const std::string target_ = "C:\\Program Files\\Quillon\\Uninstall.exe";
    const std::string part_ = "C:\\Program Files\\Quillon\\Uninstall.exe.part";
};

TEST_F(UninstallerFile, WritesTheResourceAsUninstallExeWithOrWithoutTheFoldersBackslash) {
    for (const char* folder : {"C:\\Program Files\\Quillon", "C:\\Program Files\\Quillon\\"}) {
        runtime::TMemoryFileSystem fs;
        fs.AddFolder("C:\\Program Files\\Quillon");
        EXPECT_TRUE(app::WriteUninstaller(resources_, fs, folder)) << folder;
        EXPECT_EQ(fs.Contents(target_), kProgram) << folder;
        EXPECT_EQ(fs.Files(), std::vector<std::string>{"C:\\PROGRAM FILES\\QUILLON\\UNINSTALL.EXE"}) << folder;
        EXPECT_EQ(fs.OpenHandles(), 0) << folder;
    }
}

TEST_F(UninstallerFile, ReplacesAnEarlierUninstallerAndAnEarlierRunsPart) {
    fs_.AddFile(target_, kEarlier);
    fs_.AddFile(part_, {'h', 'a', 'l', 'f'});
    EXPECT_TRUE(Write());
    EXPECT_EQ(fs_.Contents(target_), kProgram);
    EXPECT_EQ(fs_.Find(part_), nullptr);
}

TEST_F(UninstallerFile, ASetupThatCarriesNoneWritesNothing) {
    runtime::TMemoryResources none;
    EXPECT_FALSE(app::WriteUninstaller(none, fs_, "C:\\Program Files\\Quillon"));
    EXPECT_TRUE(fs_.Files().empty());
}

// Each failure names the uninstaller and the reason, keeps the earlier uninstaller as it
// was and leaves no part behind.
TEST_F(UninstallerFile, AFailureLeavesTheEarlierUninstallerAndNoPart) {
    struct Case {
        const char* what;
        void (*arrange)(runtime::TMemoryFileSystem& fs, const std::string& target, const std::string& part);
        const char* reason;
    };
    const Case cases[] = {
        {"a full disk", [](runtime::TMemoryFileSystem& fs, const std::string&, const std::string&) { fs.FailWritesAfter(3); },
         "Disk full"},
        {"the earlier uninstaller running",
         [](runtime::TMemoryFileSystem& fs, const std::string& target, const std::string&) {
             fs.SetLockedByOtherProcess(target, true);
         },
         "File in use by another process"},
        {"a folder that may not be written",
         [](runtime::TMemoryFileSystem& fs, const std::string&, const std::string& part) { fs.FailCreateOf(part); },
         "File access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runtime::TMemoryFileSystem fs;
        fs.AddFile(target_, kEarlier);
        c.arrange(fs, target_, part_);
        std::string message;
        try {
            app::WriteUninstaller(resources_, fs, "C:\\Program Files\\Quillon");
        } catch (const app::EUninstallerWrite& e) {
            message = e.Message();
        }
        EXPECT_EQ(message.rfind("The uninstaller \"" + target_ + "\" cannot be written: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        fs.SetLockedByOtherProcess(target_, false);
        EXPECT_EQ(fs.Contents(target_), kEarlier);
        EXPECT_EQ(fs.Find(part_), nullptr);
        EXPECT_EQ(fs.OpenHandles(), 0);
    }
}

TEST_F(UninstallerFile, AMissingFolderIsNotMade) {
    runtime::TMemoryFileSystem fs;
    EXPECT_THROW(app::WriteUninstaller(resources_, fs, "C:\\Nowhere"), app::EUninstallerWrite);
    EXPECT_FALSE(fs.DirectoryExists("C:\\Nowhere"));
}

}  // namespace
