// kirv extract over the real Win32 file system, with the faults that Windows makes
// for real: a file of an entry's name held open by another handle without sharing
// cannot be replaced (it keeps its contents, and no temporary file stays), while a
// read-only one is replaced like any other; temporary names that something else took
// are passed over.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_builder.h"
#include "runtime/win32/handle.h"
#include "tests/support/win32_files.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/placement.h"

namespace {

using namespace codec_test;

using test_support::WriteWholeFile;

std::string Text(const std::string& path) { return test_support::ReadWholeFile(path).value_or("<missing>"); }

// Lists bare file names, without the folder, that fit the pattern of kirv's temporary files.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA((folder + "kirv*.tmp").c_str(), &found);
    // FindFirstFileA also returns this value when nothing matches, which is the result the test
    // hopes for.
    if (search == INVALID_HANDLE_VALUE) return out;
    // The search has already delivered its first match, so it is stored before the next one is
    // asked for.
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

// The temporary names are predictable (the process number is part of them): a dangling
// link, a file and a folder planted at the first ones, in the target folder and in a
// folder below, are passed over and stay as they were, and nothing is made where the link
// leads. (Under Wine the links are the host's.) With workers too, which create nothing
// but rename and erase in the folders that the commands' thread opened.
class KirvTakenTemporaries : public ::testing::TestWithParam<unsigned> {};

TEST_P(KirvTakenTemporaries, ArePassedOverAndStay) {
    const test_support::TempFolder folder;
    const std::string& root = folder.Path();
    const std::string out = root + "out\\";
    ASSERT_TRUE(::CreateDirectoryA(out.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA((out + "sub").c_str(), nullptr));
    WriteWholeFile(root + "a.kirv",
                   ToText(ArchiveBuilder().Header().Entry(Stored("a.txt", "alpha")).Entry(Stored("sub\\b.txt", "bravo")).Build()));
    // a.txt passes over the names 1 to 3 and takes 4; sub\b.txt passes over 5 and takes 6.
    if (!test_support::MakeSymbolicLink(out + "kirv4242-1.tmp", "..\\gone.txt", false) ||
        !test_support::MakeSymbolicLink(out + "sub\\kirv4242-5.tmp", "..\\..\\gone5.txt", false))
        GTEST_SKIP() << "no symbolic link can be made here";
    WriteWholeFile(out + "kirv4242-2.tmp", "someone's");
    ASSERT_TRUE(::CreateDirectoryA((out + "kirv4242-3.tmp").c_str(), nullptr));

    std::vector<std::string> errors;
    kirv::TConsole console([&errors](const std::string& line) { errors.push_back(line); });
    kirv::TExtractOptions options;
    options.jobs = GetParam();
    options.folder = out;
    options.archive = root + "a.kirv";
    const kirv::TExtractTarget target{runtime::PlatformFileSystem(), 4242, true,
                                      [] { return runtime::NewPlatformFileSystem(); }};
    EXPECT_EQ(kirv::RunExtract(options, console, target), 0);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(Text(out + "a.txt"), "alpha");
    EXPECT_EQ(Text(out + "sub\\b.txt"), "bravo");
    EXPECT_TRUE(test_support::IsSymbolicLink(out + "kirv4242-1.tmp"));
    EXPECT_TRUE(test_support::IsSymbolicLink(out + "sub\\kirv4242-5.tmp"));
    EXPECT_EQ(Text(root + "gone.txt"), "<missing>");
    EXPECT_EQ(Text(root + "gone5.txt"), "<missing>");
    EXPECT_EQ(Text(out + "kirv4242-2.tmp"), "someone's");
    EXPECT_NE(::GetFileAttributesA((out + "kirv4242-3.tmp").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(::GetFileAttributesA((out + "kirv4242-4.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesA((out + "sub\\kirv4242-6.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(Jobs, KirvTakenTemporaries, ::testing::Values(1u, 4u),
                         [](const auto& p) { return "j" + std::to_string(p.param); });

}  // namespace
