// Expanding archives through the real Win32 file system into a temporary folder:
// contents, file dates, attributes, and files that cannot be replaced.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "codec/errors.h"
#include "golden_archives.h"
#include "runtime/win32/handle.h"
#include "tests/support/test_names.h"
#include "tests/support/win32_files.h"

namespace {

using namespace codec_test;

using test_support::ReadWholeFile;
using test_support::TempFolder;
using test_support::WriteWholeFile;

// An unreadable or missing file comes back as empty bytes, so a comparison with non-empty contents
// fails instead of stopping the test.
Bytes FileBytes(const std::string& path) { return FromText(ReadWholeFile(path).value_or("")); }

// The file's last-write time as a local MS-DOS date-time.
std::uint32_t DosDateTimeOf(const std::string& path) {
    runtime::win32::FileHandle h = runtime::win32::TakeFile(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
    // Zero stands for failure here and below. It is no valid MS-DOS date, because month and day
    // both count from 1.
    if (!static_cast<bool>(h)) return 0;
    FILETIME utc;
    FILETIME local;
    WORD date = 0;
    WORD time = 0;
    if (!::GetFileTime(h.Get(), nullptr, nullptr, &utc)) return 0;
    // The conversion uses the time zone and daylight saving in force now, not those of the file's
    // own date.
    if (!::FileTimeToLocalFileTime(&utc, &local)) return 0;
    if (!::FileTimeToDosDateTime(&local, &date, &time)) return 0;
    // The date goes in the high word and the time in the low word: date 0x0021 and time 0x6000
    // (noon) give 0x00216000.
    return (static_cast<std::uint32_t>(date) << 16) | time;
}

// The codec is built from fs and resources, so it must stay declared after them: members are
// initialised in the order of their declaration.
struct Platform {
    TempFolder folder;
    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    runtime::IResourceSource& resources = runtime::PlatformResources();
    codec::TArchiveCodec codec{fs, resources};

    Platform() {
        // The folder Out is named here but not created. A test that plants a file in it first has
        // to create it itself.
        codec.SetTargetPath(folder.Path() + "Out");
        codec.MakeDirectories = true;
    }
    std::string Out(const std::string& name) const { return folder.Path() + "Out\\" + name; }
};

// The result refers to the element inside GoldenArchives() and is not a copy. Names are compared
// exactly, case included.
const GoldenArchive& GoldenNamed(const std::string& fileName) {
    for (const auto& g : GoldenArchives())
        if (g.fileName == fileName) return g;
    // An unknown name falls back to the first archive, because a reference has to be bound to
    // something; the list must not be empty.
    return GoldenArchives().front();
}

TEST(Win32Expand, WritesTheFilesWithTheirDatesAndAttributes) {
    for (const char* archive : {"stored.kirv", "rle.kirv", "lzh.kirv", "locked.kirv"}) {
        const GoldenArchive& g = GoldenNamed(archive);
        // Each archive gets a fresh folder, so read-only files left by one cannot block the next.
        Platform p;
        // Set before expanding: without a valid key the entries of locked.kirv are refused with
        // EInvalidKey.
        p.codec.Key = g.key;
        runtime::TMemoryStream s{GoldenBytes(archive)};
        p.codec.ExpandEntries(s, nullptr);
        for (const auto& file : g.files) {
            const std::string path = p.Out(file.name);
            EXPECT_TRUE(FileBytes(path) == file.data) << path;
            EXPECT_EQ(DosDateTimeOf(path), file.dosDateTime) << path;
            const DWORD attributes = ::GetFileAttributesA(path.c_str());
            // Bit 1 in the archive is the read-only flag, the same bit as FILE_ATTRIBUTE_READONLY.
            // Both sides become a bool, so other attribute bits play no part.
            EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, (file.attributes & 1) != 0) << path;
        }
    }
}

TEST(Win32Expand, TheSelectionListGetsTheWrittenPath) {
    Platform p;
    runtime::TMemoryStream s{GoldenBytes("lzh.kirv")};
    runtime::TStringList selection;
    // Written in capitals on purpose: the entry must be found whatever the case of its name.
    selection.Add("BIN\\DATA.BIN");
    p.codec.ExpandEntries(s, &selection);
    ASSERT_EQ(selection.Count(), 1);
    // The item is overwritten in place with the full target path, in the archive's spelling rather
    // than the caller's.
    EXPECT_EQ(selection[0], p.Out("bin\\data.bin"));
    EXPECT_EQ(::GetFileAttributesA(p.Out("Setup\\ReadMe.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32Expand, AnExistingWritableFileIsReplaced) {
    Platform p;
    ASSERT_TRUE(::CreateDirectoryA((p.folder.Path() + "Out").c_str(), nullptr));
    // The old file is long so that a missing truncation would show: with shorter new contents, a
    // tail of 'o' would remain after them.
    WriteWholeFile(p.Out("readme.txt"), std::string(5000, 'o'));
    runtime::TMemoryStream s{GoldenBytes("stored.kirv")};
    p.codec.ExpandEntries(s, nullptr);
    EXPECT_TRUE(FileBytes(p.Out("readme.txt")) == GoldenNamed("stored.kirv").files[0].data);
}

struct Blocked {
    const char* what;
    bool readOnly;  // else: held open by another handle
    const char* message;
};

using test_support::PrintTo;

class Win32ExpandBlocked : public ::testing::TestWithParam<Blocked> {};

TEST_P(Win32ExpandBlocked, AnExistingFileThatCannotBeOpenedStopsTheExpansion) {
    Platform p;
    ASSERT_TRUE(::CreateDirectoryA((p.folder.Path() + "Out").c_str(), nullptr));
    const std::string path = p.Out("readme.txt");
    WriteWholeFile(path, "old contents");
    // Declared outside the branch so that the handle stays open during the expansion. In the
    // read-only row it stays empty.
    runtime::win32::FileHandle holder;
    if (GetParam().readOnly) {
        ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        // Wine keeps the read-only attribute in the host's permission bits, which the
        // host's administrator passes: there the file opens for writing all the same.
        const runtime::win32::FileHandle probe = runtime::win32::TakeFile(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (static_cast<bool>(probe)) GTEST_SKIP() << "this file system opens read-only files for writing";
    } else {
        // Share mode 0 refuses other opens of the file while this handle lives, which leads to the
        // "File in use" message.
        holder = runtime::win32::TakeFile(
            ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(static_cast<bool>(holder));
    }
    runtime::TMemoryStream s{GoldenBytes("stored.kirv")};
    runtime::TStringList selection;
    selection.Add("readme.txt");
    ExpectThrowWithMessage<runtime::EInOutError>([&] { p.codec.ExpandEntries(s, &selection); }, GetParam().message);
    ASSERT_EQ(selection.Count(), 1);
    // The written path is not put in the list when opening fails, so the item keeps the name it
    // was given.
    EXPECT_EQ(selection[0], "readme.txt");
    // Must come before the read below: while the handle is held the file cannot be opened, and
    // FileBytes would give empty bytes.
    holder.Reset();
    EXPECT_EQ(FileBytes(path), FromText("old contents"));
}

INSTANTIATE_TEST_SUITE_P(Files, Win32ExpandBlocked,
                         ::testing::Values(Blocked{"read_only", true, "File access denied"},
                                           Blocked{"held_open", false, "File in use by another process"}),
                         test_support::RowName());

TEST(Win32Expand, ABadChecksumKeepsTheFileWithAttributesButNotItsDate) {
    Platform p;
    EntryToBuild e = Packed("bad.txt", GoldenText(4000), 2);
    // Just the stored checksum is off by one. The packed data is intact, so the full text can
    // still be expected on disk.
    e.checksum = *e.checksum + 1;
    // 0x21 is read-only (0x01) plus archive (0x20).
    e.attributes = 0x21;
    e.dateTime = GoldenDate(20);
    runtime::TMemoryStream s{ArchiveBuilder().Header("LZH").Entry(e).Build()};
    ExpectThrowWithMessage<codec::EBadChecksum>([&] { p.codec.ExpandEntries(s, nullptr); },
                                                "Bad checksum during expansion -- data may be invalid");
    const std::string path = p.Out("bad.txt");
    EXPECT_TRUE(FileBytes(path) == GoldenText(4000));
    EXPECT_NE(::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_NE(DosDateTimeOf(path), GoldenDate(20));
}

// The existing file stays as it was: the entry is refused before anything is touched.
TEST(Win32Expand, ALockedEntryWithoutAKeyLeavesTheExistingFile) {
    Platform p;
    ASSERT_TRUE(::CreateDirectoryA((p.folder.Path() + "Out").c_str(), nullptr));
    // Despite its wording, this text is the old contents, which must survive the refused
    // expansion.
    WriteWholeFile(p.Out("secret.txt"), "replaced");
    runtime::TMemoryStream s{GoldenBytes("locked.kirv")};
    ExpectThrowWithMessage<codec::EInvalidKey>([&] { p.codec.ExpandEntries(s, nullptr); },
                                               "File locked -- valid key required");
    EXPECT_EQ(FileBytes(p.Out("secret.txt")), FromText("replaced"));
}

TEST(Win32Expand, MissingFoldersAreMadeLevelByLevel) {
    Platform p;
    // Nothing below the temporary folder exists yet: three levels come from the target path and
    // the fourth, Four, from the entry's name.
    p.codec.SetTargetPath(p.folder.Path() + "One\\Two\\Three");
    runtime::TMemoryStream s{ArchiveBuilder().Header().Entry(Stored("Four\\f.txt", "deep")).Build()};
    p.codec.ExpandEntries(s, nullptr);
    EXPECT_EQ(FileBytes(p.folder.Path() + "One\\Two\\Three\\Four\\f.txt"), FromText("deep"));
}

TEST(Win32Expand, WithoutMakeDirectoriesAMissingFolderIsSkippedOrRaises) {
    Platform p;
    p.codec.MakeDirectories = false;
    p.codec.SetTargetPath(p.folder.Path());
    // The entry with the missing folder comes first, so finding b.txt afterwards proves that the
    // expansion went on past the skipped one.
    const Bytes archive = ArchiveBuilder().Header().Entry(Stored("missing\\a.txt", "a")).Entry(Stored("b.txt", "b")).Build();
    runtime::TMemoryStream s{archive};
    p.codec.ExpandEntries(s, nullptr);
    EXPECT_EQ(FileBytes(p.folder.Path() + "b.txt"), FromText("b"));

    // The same stream is expanded again without being rewound here, so this run also relies on
    // ExpandEntries finding the first entry from wherever the stream was left.
    p.codec.ExceptionOnFileError = true;
    const std::string missing = p.folder.Path() + "missing\\a.txt";
    ExpectThrowWithMessage<runtime::EFCreateError>([&] { p.codec.ExpandEntries(s, nullptr); },
                                                   "Cannot create file \"" + missing + "\"");
}

}  // namespace
