// The Win32 file system's calls on names in a folder, which the entry writer makes when
// it refuses links and writes beside (kirv's extraction), on the real file system under
// Wine: a creation never opens what has the name, a rename replaces, the errors are the
// ones the entry writer looks at, and a folder held open cannot be renamed. Each row runs
// in a folder held open (OpenFolder) and in one known by its path alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "runtime/file_system.h"
#include "runtime/win32/handle.h"
#include "tests/support/test_names.h"
#include "tests/support/win32_files.h"

namespace {

using test_support::ReadWholeFile;
using test_support::TempFolder;
using test_support::WriteWholeFile;

constexpr const char* kMissing = "<missing>";

// A fresh folder holding file.txt ("old"), next.txt ("next"), the read-only ro.txt
// ("kept") and the folder sub, through the platform's file system.
struct Place {
    TempFolder temp;
    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    std::unique_ptr<runtime::TFolder> folder;

    explicit Place(bool held) {
        WriteWholeFile(Path("file.txt"), "old");
        WriteWholeFile(Path("next.txt"), "next");
        WriteWholeFile(Path("ro.txt"), "kept");
        EXPECT_TRUE(::SetFileAttributesA(Path("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_TRUE(::CreateDirectoryA(Path("sub").c_str(), nullptr));
        folder = held ? fs.OpenFolder(nullptr, temp.Path(), false) : std::make_unique<runtime::TFolder>(temp.Path());
        EXPECT_TRUE(folder != nullptr);
    }
    std::string Path(const std::string& name) const { return temp.Path() + name; }
    std::string Text(const std::string& name) const { return ReadWholeFile(Path(name)).value_or(kMissing); }
    DWORD Attributes(const std::string& name) const { return ::GetFileAttributesA(Path(name).c_str()); }
    // Holds the file open for reading, shared with no one, as another program may.
    runtime::win32::FileHandle Hold(const std::string& name) const {
        return runtime::win32::TakeFile(
            ::CreateFileA(Path(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
};

struct Row {
    const char* what;
    // The call on the folder's names; true when it succeeded.
    std::function<bool(Place&)> call;
    bool succeeds;
    std::uint32_t error;  // LastError when it fails
    // What is there afterwards.
    std::function<void(Place&)> check;
    // Plants a symbolic link of this name that leads to `target` first.
    const char* link = nullptr;
    const char* target = nullptr;
};

bool CreatesNew(Place& p, const char* name) {
    const std::unique_ptr<runtime::TFileStream> file = p.fs.CreateNewFileIn(*p.folder, name);
    return file != nullptr && file->Write("new", 3) == 3;
}

const Row kRows[] = {
    {"a new name is created, shared with no one",
     [](Place& p) {
         const std::unique_ptr<runtime::TFileStream> file = p.fs.CreateNewFileIn(*p.folder, "new.txt");
         if (!file || file->Write("new", 3) != 3) return false;
         // Another opener is refused while it is open.
         EXPECT_EQ(ReadWholeFile(p.Path("new.txt")), std::nullopt);
         EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
         return true;
     },
     true, 0, [](Place& p) { EXPECT_EQ(p.Text("new.txt"), "new"); }},
    {"an existing file is not opened", [](Place& p) { return CreatesNew(p, "file.txt"); }, false,
     runtime::kErrorFileExists, [](Place& p) { EXPECT_EQ(p.Text("file.txt"), "old"); }},
    {"a folder is in the way of a new file", [](Place& p) { return CreatesNew(p, "sub"); }, false,
     runtime::kErrorFileExists, [](Place& p) { EXPECT_NE(p.Attributes("sub") & FILE_ATTRIBUTE_DIRECTORY, 0u); }},
    {"a dangling link is not followed", [](Place& p) { return CreatesNew(p, "dangling"); }, false,
     runtime::kErrorFileExists, [](Place& p) { EXPECT_EQ(p.Text("missing.txt"), kMissing); }, "dangling",
     "missing.txt"},
    {"a link to a file is not followed", [](Place& p) { return CreatesNew(p, "to-file"); }, false,
     runtime::kErrorFileExists, [](Place& p) { EXPECT_EQ(p.Text("file.txt"), "old"); }, "to-file", "file.txt"},

    {"a rename replaces an existing file", [](Place& p) { return p.fs.ReplaceFileIn(*p.folder, "next.txt", "file.txt"); },
     true, 0,
     [](Place& p) {
         EXPECT_EQ(p.Text("file.txt"), "next");
         EXPECT_EQ(p.Text("next.txt"), kMissing);
     }},
    {"a rename to a free name", [](Place& p) { return p.fs.ReplaceFileIn(*p.folder, "next.txt", "free.txt"); }, true,
     0, [](Place& p) { EXPECT_EQ(p.Text("free.txt"), "next"); }},
    {"a missing file is not renamed", [](Place& p) { return p.fs.ReplaceFileIn(*p.folder, "gone.txt", "file.txt"); },
     false, runtime::kErrorFileNotFound, [](Place& p) { EXPECT_EQ(p.Text("file.txt"), "old"); }},
    {"a rename does not replace a file held open",
     [](Place& p) {
         const runtime::win32::FileHandle holder = p.Hold("file.txt");
         EXPECT_TRUE(static_cast<bool>(holder));
         return p.fs.ReplaceFileIn(*p.folder, "next.txt", "file.txt");
     },
     false, runtime::kErrorAccessDenied,
     [](Place& p) {
         EXPECT_EQ(p.Text("file.txt"), "old");
         EXPECT_EQ(p.Text("next.txt"), "next");
     }},
    {"a rename does not replace a folder", [](Place& p) { return p.fs.ReplaceFileIn(*p.folder, "next.txt", "sub"); },
     false, runtime::kErrorAccessDenied, [](Place& p) { EXPECT_EQ(p.Text("next.txt"), "next"); }},

    {"the attributes of a read-only file",
     [](Place& p) {
         const std::int64_t a = p.fs.ReadAttributesIn(*p.folder, "ro.txt");
         return a >= 0 && (a & runtime::kAttrReadOnly) != 0 && (a & runtime::kAttrDirectory) == 0;
     },
     true, 0, nullptr},
    {"the attributes of a folder",
     [](Place& p) { return (p.fs.ReadAttributesIn(*p.folder, "sub") & runtime::kAttrDirectory) != 0; }, true, 0,
     nullptr},
    {"no attributes of a missing name", [](Place& p) { return p.fs.ReadAttributesIn(*p.folder, "gone.txt") >= 0; },
     false, runtime::kErrorFileNotFound, nullptr},
    // An empty name would open the folder itself.
    {"an empty name is not the folder",
     [](Place& p) { return p.fs.ChangeAttributesIn(*p.folder, "", runtime::kAttrReadOnly | runtime::kAttrHidden); },
     false, ERROR_INVALID_NAME,
     [](Place& p) {
         EXPECT_EQ(p.fs.ReadAttributesIn(*p.folder, ""), -1);
         EXPECT_EQ(::GetFileAttributesA(p.temp.Path().c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
     }},
    {"attributes are set", [](Place& p) { return p.fs.ChangeAttributesIn(*p.folder, "file.txt", runtime::kAttrReadOnly); },
     true, 0, [](Place& p) { EXPECT_NE(p.Attributes("file.txt") & FILE_ATTRIBUTE_READONLY, 0u); }},
    // An entry may have none.
    {"attributes of zero make a read-only file writable",
     [](Place& p) { return p.fs.ChangeAttributesIn(*p.folder, "ro.txt", 0); }, true, 0,
     [](Place& p) { EXPECT_EQ(p.Attributes("ro.txt") & FILE_ATTRIBUTE_READONLY, 0u); }},
    {"the attributes of a linked folder stay its own",
     [](Place& p) { return p.fs.ChangeAttributesIn(*p.folder, "to-sub", runtime::kAttrReadOnly); }, false,
     runtime::kErrorAccessDenied, [](Place& p) { EXPECT_EQ(p.Attributes("sub") & FILE_ATTRIBUTE_READONLY, 0u); },
     "to-sub", "sub"},

    {"a read-only file is not erased", [](Place& p) { return p.fs.EraseFileIn(*p.folder, "ro.txt"); }, false,
     runtime::kErrorAccessDenied, [](Place& p) { EXPECT_EQ(p.Text("ro.txt"), "kept"); }},
    // How the entry writer drops a temporary file.
    {"a read-only file made writable is erased",
     [](Place& p) {
         return p.fs.ChangeAttributesIn(*p.folder, "ro.txt", runtime::kAttrNormal) &&
                p.fs.EraseFileIn(*p.folder, "ro.txt");
     },
     true, 0, [](Place& p) { EXPECT_EQ(p.Attributes("ro.txt"), INVALID_FILE_ATTRIBUTES); }},
    {"a file held open is not erased",
     [](Place& p) {
         const runtime::win32::FileHandle holder = p.Hold("file.txt");
         EXPECT_TRUE(static_cast<bool>(holder));
         return p.fs.EraseFileIn(*p.folder, "file.txt");
     },
     false, runtime::kErrorSharingViolation, [](Place& p) { EXPECT_EQ(p.Text("file.txt"), "old"); }},
    {"a folder is not erased", [](Place& p) { return p.fs.EraseFileIn(*p.folder, "sub"); }, false,
     runtime::kErrorAccessDenied, [](Place& p) { EXPECT_NE(p.Attributes("sub"), INVALID_FILE_ATTRIBUTES); }},
    {"a missing file is not erased", [](Place& p) { return p.fs.EraseFileIn(*p.folder, "gone.txt"); }, false,
     runtime::kErrorFileNotFound, nullptr},

    {"a linked folder is told for a link",
     [](Place& p) {
         return p.fs.IsLinkIn(*p.folder, "to-sub") && !p.fs.IsLinkIn(*p.folder, "sub") &&
                !p.fs.IsLinkIn(*p.folder, "file.txt") && !p.fs.IsLinkIn(*p.folder, "gone.txt");
     },
     true, 0, nullptr, "to-sub", "sub"},
};

struct FolderKind {
    const char* name;
    bool held;
};
const FolderKind kFolderKinds[] = {{"held", true}, {"by_path", false}};

void PrintTo(const FolderKind& k, std::ostream* os) { *os << k.name; }
using test_support::PrintTo;

class Win32FolderNames : public ::testing::TestWithParam<std::tuple<FolderKind, Row>> {};

TEST_P(Win32FolderNames, AreResolvedInTheFolder) {
    const auto& [kind, row] = GetParam();
    Place p(kind.held);
    ASSERT_TRUE(p.folder != nullptr);
    if (row.link != nullptr && !test_support::MakeSymbolicLink(p.Path(row.link), row.target, row.target == std::string("sub")))
        GTEST_SKIP() << "no symbolic link can be made here";
    const bool succeeded = row.call(p);
    EXPECT_EQ(succeeded, row.succeeds);
    if (!succeeded && !row.succeeds) {
        EXPECT_EQ(p.fs.LastError(), row.error);
    }
    if (row.check) row.check(p);
}

INSTANTIATE_TEST_SUITE_P(Table, Win32FolderNames,
                         ::testing::Combine(::testing::ValuesIn(kFolderKinds), ::testing::ValuesIn(kRows)),
                         [](const auto& p) {
                             return test_support::AsTestName(std::string(std::get<0>(p.param).name) + "_" +
                                                             std::get<1>(p.param).what);
                         });

struct OpenRow {
    const char* what;
    const char* name;
    bool make;
    bool opens;
    std::uint32_t error;  // LastError when it does not
    const char* link = nullptr;  // a symbolic link of the name to sub, planted first
};

const OpenRow kOpenRows[] = {
    {"an existing folder", "sub", false, true, 0},
    {"a missing folder is made", "new", true, true, 0},
    {"a missing folder without make", "new", false, false, runtime::kErrorFileNotFound},
    // The entry writer raises it: something that is not a folder has the name.
    {"a file in the way", "file.txt", true, false, runtime::kErrorAlreadyExists},
    {"a linked folder is refused", "to-sub", true, false, runtime::kErrorAlreadyExists, "to-sub"},
};

class Win32OpenFolder : public ::testing::TestWithParam<std::tuple<FolderKind, OpenRow>> {};

TEST_P(Win32OpenFolder, OpensOneNameInItsParent) {
    const auto& [kind, row] = GetParam();
    Place p(kind.held);
    ASSERT_TRUE(p.folder != nullptr);
    if (row.link != nullptr && !test_support::MakeSymbolicLink(p.Path(row.link), "sub", true))
        GTEST_SKIP() << "no symbolic link can be made here";
    const std::unique_ptr<runtime::TFolder> opened = p.fs.OpenFolder(p.folder.get(), row.name, row.make);
    ASSERT_EQ(opened != nullptr, row.opens);
    if (!opened) {
        EXPECT_EQ(p.fs.LastError(), row.error);
        return;
    }
    EXPECT_EQ(opened->Path(), p.Path(row.name) + "\\");
    EXPECT_NE(p.Attributes(row.name) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Its names are its own.
    ASSERT_TRUE(p.fs.CreateNewFileIn(*opened, "inner.txt") != nullptr);
    EXPECT_EQ(p.Text(std::string(row.name) + "\\inner.txt"), "");
}

void PrintTo(const OpenRow& r, std::ostream* os) { *os << r.what; }

INSTANTIATE_TEST_SUITE_P(Table, Win32OpenFolder,
                         ::testing::Combine(::testing::ValuesIn(kFolderKinds), ::testing::ValuesIn(kOpenRows)),
                         [](const auto& p) {
                             return test_support::AsTestName(std::string(std::get<0>(p.param).name) + "_" +
                                                             std::get<1>(p.param).what);
                         });

// What keeps the names of a folder in it on Windows: while it is held, neither it nor the
// first folder can be renamed (nothing else can take their names), by this process or
// another; once let go, they can. Another file system object (a worker's) uses the same
// folder.
TEST(Win32HeldFolder, CannotBeRenamedWhileHeld) {
    const TempFolder temp;
    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    const std::string top = temp.Path() + "top";
    ASSERT_TRUE(::CreateDirectoryA(top.c_str(), nullptr));
    std::unique_ptr<runtime::TFolder> base = fs.OpenFolder(nullptr, top + "\\", false);
    ASSERT_TRUE(base != nullptr);
    std::unique_ptr<runtime::TFolder> sub = fs.OpenFolder(base.get(), "sub", true);
    ASSERT_TRUE(sub != nullptr);

    const auto moveError = [](const std::string& from, const std::string& to) -> DWORD {
        return ::MoveFileA(from.c_str(), to.c_str()) ? 0 : ::GetLastError();
    };
    EXPECT_EQ(moveError(top + "\\sub", top + "\\moved"), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    sub.reset();
    EXPECT_EQ(moveError(top, temp.Path() + "moved"), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    sub = fs.OpenFolder(base.get(), "sub", false);
    ASSERT_TRUE(sub != nullptr);
    const std::unique_ptr<runtime::IFileSystem> worker = runtime::NewPlatformFileSystem();
    ASSERT_TRUE(worker->CreateNewFileIn(*sub, "a.tmp") != nullptr);
    EXPECT_TRUE(worker->ReplaceFileIn(*sub, "a.tmp", "a.txt"));
    EXPECT_NE(::GetFileAttributesA((top + "\\sub\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);

    sub.reset();
    base.reset();
    EXPECT_EQ(moveError(top + "\\sub", top + "\\moved"), 0u);
    EXPECT_EQ(moveError(top, temp.Path() + "moved"), 0u);
}

// A folder above a held one is not held by it: where it can be renamed (Wine lets it, and
// a new folder then takes its name), the held folder's names are still resolved in the
// held folder, not through the path it was opened by. (Wine's own renames and deletions
// go by the path that a file was opened by, whatever its folder's handle: they are not
// asked here.)
TEST(Win32HeldFolder, ItsNamesStayInItWhenAFolderAboveIsRenamed) {
    const TempFolder temp;
    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    const std::string before = temp.Path() + "before";
    const std::string after = temp.Path() + "after";
    ASSERT_TRUE(::CreateDirectoryA(before.c_str(), nullptr));
    std::unique_ptr<runtime::TFolder> sub;
    {
        const std::unique_ptr<runtime::TFolder> parent = fs.OpenFolder(nullptr, before + "\\", false);
        ASSERT_TRUE(parent != nullptr);
        sub = fs.OpenFolder(parent.get(), "sub", true);
        ASSERT_TRUE(sub != nullptr);
    }
    if (!::MoveFileA(before.c_str(), after.c_str()))
        GTEST_SKIP() << "a folder above a held folder cannot be renamed here (" << ::GetLastError() << ")";
    // The old path leads to another folder now.
    ASSERT_TRUE(::CreateDirectoryA(before.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA((before + "\\sub").c_str(), nullptr));
    WriteWholeFile(before + "\\sub\\other.txt", "other");

    std::unique_ptr<runtime::TFileStream> file = fs.CreateNewFileIn(*sub, "new.txt");
    ASSERT_TRUE(file != nullptr);
    EXPECT_EQ(file->Write("new", 3), 3);
    file.reset();
    EXPECT_TRUE(fs.ChangeAttributesIn(*sub, "new.txt", runtime::kAttrReadOnly));
    EXPECT_NE(fs.ReadAttributesIn(*sub, "new.txt") & runtime::kAttrReadOnly, 0);
    EXPECT_EQ(fs.ReadAttributesIn(*sub, "other.txt"), -1);
    EXPECT_EQ(fs.CreateNewFileIn(*sub, "new.txt"), nullptr);
    EXPECT_EQ(fs.LastError(), runtime::kErrorFileExists);
    EXPECT_EQ(ReadWholeFile(after + "\\sub\\new.txt"), std::optional<std::string>("new"));
    EXPECT_NE(::GetFileAttributesA((after + "\\sub\\new.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(ReadWholeFile(before + "\\sub\\new.txt"), std::nullopt);
}

}  // namespace
