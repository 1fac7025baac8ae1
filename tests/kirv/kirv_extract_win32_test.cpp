// kirv extract over the real Win32 file system, with the faults that Windows makes
// for real: a file of an entry's name held open by another handle without sharing
// cannot be replaced (it keeps its contents, and no temporary file stays), while a
// read-only one is replaced like any other.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_builder.h"
#include "runtime/win32/handle.h"
#include "tests/support/win32_files.h"
#include "tools/kirv/commands.h"

namespace {

using namespace codec_test;

using test_support::WriteWholeFile;

std::string Text(const std::string& path) { return test_support::ReadWholeFile(path).value_or("<missing>"); }

std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA((folder + "kirv*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return out;
    do out.push_back(found.cFileName);
    while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return out;
}

TEST(KirvExtractWin32, AFileHeldOpenStaysAndAReadOnlyFileIsReplaced) {
    const test_support::TempFolder folder;
    const std::string& root = folder.Path();
    const std::string out = root + "out\\";
    ::CreateDirectoryA(out.c_str(), nullptr);
    WriteWholeFile(root + "a.kirv", ToText(ArchiveBuilder()
                                               .Header()
                                               .Entry(Stored("held.txt", "new held"))
                                               .Entry(Stored("ro.txt", "new read-only"))
                                               .Entry(Stored("c.txt", "charlie"))
                                               .Build()));
    WriteWholeFile(out + "held.txt", "old held");
    WriteWholeFile(out + "ro.txt", "old read-only");
    ASSERT_TRUE(::SetFileAttributesA((out + "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));

    std::vector<std::string> errors;
    int status = -1;
    {
        const runtime::win32::FileHandle holder = runtime::win32::TakeFile(::CreateFileA((out + "held.txt").c_str(), GENERIC_READ, 0, nullptr,
                                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(static_cast<bool>(holder));
        kirv::TConsole console([&errors](const std::string& line) { errors.push_back(line); });
        kirv::TExtractOptions options;
        options.existing = kirv::TExisting::Replace;  // -f
        options.folder = out;
        options.archive = root + "a.kirv";
        status = kirv::RunExtract(options, console);
    }
    EXPECT_EQ(status, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "held.txt: the file of this name cannot be replaced; it is left as it was");
    EXPECT_EQ(Text(out + "held.txt"), "old held");
    EXPECT_EQ(Text(out + "ro.txt"), "new read-only");
    EXPECT_EQ(Text(out + "c.txt"), "charlie");
    EXPECT_EQ(Temporaries(out), std::vector<std::string>{});
}

}  // namespace
