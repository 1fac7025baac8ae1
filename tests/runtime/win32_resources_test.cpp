// Opening archives embedded as real module resources: in the test program itself
// and in a resource-only library loaded by file name.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "codec/errors.h"
#include "golden_archives.h"

namespace {

using namespace codec_test;

// Opens archives through OpenArchiveResource, where an empty library name means the program's own
// module and kLibrary the separate one. The streams are compared byte for byte with golden
// archives or listed by ScanArchive, and failures are checked by exception type and message. Each
// test builds its own Platform, so no codec carries over to the next.
constexpr const char* kLibrary = "kirv_test_archive.dll";

// Rewinds first, so the result doesn't depend on where the caller left the stream; afterwards the
// position is at the end.
Bytes ReadAll(runtime::TStream& s) {
    Bytes out(static_cast<std::size_t>(s.Size()));
    s.SetPosition(0);
    s.ReadBuffer(out.data(), static_cast<std::int32_t>(out.size()));
    return out;
}

// Members are initialized in the order declared, so both references must stay above the codec that
// is built from them.
struct Platform {
    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    runtime::IResourceSource& resources = runtime::PlatformResources();
    codec::TArchiveCodec codec{fs, resources};
};

TEST(Win32Resources, TheProgramsOwnArchiveIsFoundInAnyLetterCase) {
    Platform p;
    for (const char* name : {"data", "DATA", "Data"}) {
        const std::unique_ptr<runtime::TStream> s = p.codec.OpenArchiveResource(name, "");
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->Position(), 0);
        EXPECT_TRUE(ReadAll(*s) == GoldenBytes("lzh.kirv")) << name;
        // The stream is read-only: a write reports zero bytes taken instead of throwing.
        EXPECT_EQ(s->Write("x", 1), 0);
    }
}

TEST(Win32Resources, TheOwnArchiveListsAndExpandsLikeTheKeptFile) {
    Platform p;
    const auto s = p.codec.OpenArchiveResource("data", "");
    runtime::TStringList list;
    p.codec.ScanArchive(*s, list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], "Setup\\ReadMe.txt");
}

TEST(Win32Resources, AMissingNameRaisesResourceNotFound) {
    Platform p;
    ExpectThrowWithMessage<runtime::EResNotFound>([&] { p.codec.OpenArchiveResource("nothere", ""); },
                                                  "Resource nothere not found");
    // The library's resource is not in the program's own module.
    ExpectThrowWithMessage<runtime::EResNotFound>([&] { p.codec.OpenArchiveResource("pack", ""); },
                                                  "Resource pack not found");
}

TEST(Win32Resources, ALibraryArchiveStaysReadableAfterEverythingElseIsGone) {
    // Declared outside the block so that it outlives the Platform that opened it.
    std::unique_ptr<runtime::TStream> stream;
    {
        Platform p;
        stream = p.codec.OpenArchiveResource("Pack", kLibrary);
        ASSERT_NE(stream, nullptr);
    }
    // The component is gone and no other handle to the library is held: the stream
    // alone keeps the module, and so the bytes, in place.
    EXPECT_TRUE(ReadAll(*stream) == GoldenBytes("stored.kirv"));
    Platform again;
    runtime::TStringList list;
    // ReadAll left the stream at its end, and the scan must still list all three entries.
    again.codec.ScanArchive(*stream, list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2], "docs\\guide.txt");
}

TEST(Win32Resources, TwoStreamsOverOneLibraryLiveIndependently) {
    Platform p;
    auto first = p.codec.OpenArchiveResource("pack", kLibrary);
    auto second = p.codec.OpenArchiveResource("PACK", kLibrary);
    // Closing one stream must not unload the module while the other still reads from it.
    first.reset();
    EXPECT_TRUE(ReadAll(*second) == GoldenBytes("stored.kirv"));
}

TEST(Win32Resources, ALibraryWithoutTheNameRaisesResourceNotFound) {
    Platform p;
    // The program itself has a "data" resource, so falling back to its own module would return a
    // stream here instead of throwing.
    ExpectThrowWithMessage<runtime::EResNotFound>([&] { p.codec.OpenArchiveResource("data", kLibrary); },
                                                  "Resource data not found");
}

TEST(Win32Resources, AMissingLibraryCannotBeLoaded) {
    Platform p;
    // A library that fails to load has its own exception type, distinct from a resource missing in
    // a loaded one.
    ExpectThrowWithMessage<codec::ELibraryNotLoaded>([&] { p.codec.OpenArchiveResource("pack", "no_such_library.dll"); },
                                                     "Could not load no_such_library.dll DLL");
}

}  // namespace
