// OpenArchiveResource with a library file name only reads the library's resources:
// the library is loaded as data, so no code of it runs, not even its entry point.
// The library used here writes a marker file from its entry point; loading it as a
// program library shows that it would.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codec/errors.h"
#include "golden_archives.h"
#include "runtime/win32/handle.h"

namespace {

using namespace codec_test;

constexpr const char* kMarkerLibrary = "kirv_marker_archive.dll";

std::string MarkerPath() {
    char base[MAX_PATH];
    const DWORD n = ::GetTempPathA(MAX_PATH, base);
    return std::string(base, n) + "kirv_marker_dll_ran.txt";
}

bool MarkerExists() { return ::GetFileAttributesA(MarkerPath().c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(Win32Resources, ANamedLibraryIsReadAsDataAndNoneOfItsCodeRuns) {
    ::DeleteFileA(MarkerPath().c_str());
    ASSERT_FALSE(MarkerExists());
    {
        runtime::TMemoryFileSystem fs;
        codec::TArchiveCodec codec(fs, runtime::PlatformResources());
        codec.SetTargetPath("C:\\Out");
        codec.MakeDirectories = true;
        const std::unique_ptr<runtime::TStream> stream = codec.OpenArchiveResource("pack", kMarkerLibrary);
        runtime::TStringList list;
        codec.ScanArchive(*stream, list);
        EXPECT_EQ(list.Count(), 3);
        codec.ExpandEntries(*stream, nullptr);
        EXPECT_EQ(fs.Contents("C:\\Out\\docs\\guide.txt"), GoldenArchives()[0].files[2].data);
        EXPECT_FALSE(MarkerExists()) << "the library's entry point ran while its archive was open";
    }
    EXPECT_FALSE(MarkerExists()) << "the library's entry point ran";

    // The same library loaded to run its code leaves the marker at once.
    {
        const runtime::win32::ModuleHandle loaded(::LoadLibraryA(kMarkerLibrary));
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_TRUE(MarkerExists()) << "the marker library does not show that its code ran";
    }
    ::DeleteFileA(MarkerPath().c_str());
}

}  // namespace
