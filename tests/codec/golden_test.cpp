// The archives kept in tests/data: the writer still makes them byte for byte, and the
// reader lists and expands them as they were made.
#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "codec/errors.h"
#include "golden_archives.h"

namespace {

using namespace codec_test;

// Each TEST_P below runs once for every archive that GoldenArchives() gives; the parameter is the
// recipe: file name, method, key and files.
class Golden : public ::testing::TestWithParam<GoldenArchive> {};

// Compares whole archives, so a change in a header field, the entry order or the packer's choices
// fails here even if the result still expands correctly.
TEST_P(Golden, TheWriterStillMakesTheSameBytes) {
    const GoldenArchive& g = GetParam();
    const Bytes kept = GoldenBytes(g.fileName);
    const Bytes made = WriteGolden(g);
    if (made != kept) {
        // Left beside the test for a look, or to replace the kept file when the format changes on purpose.
        std::ofstream(g.fileName + ".actual", std::ios::binary)
            .write(reinterpret_cast<const char*>(made.data()), static_cast<std::streamsize>(made.size()));
        FAIL() << g.fileName << " differs from what the writer makes now; see " << g.fileName << ".actual";
    }
}

TEST_P(Golden, TheCatalogueListsTheFilesAsMade) {
    const GoldenArchive& g = GetParam();
    const Bytes kept = GoldenBytes(g.fileName);
    CodecFixture f;
    runtime::TMemoryStream s{kept};
    runtime::TStringList list;
    f.codec.ScanArchive(s, list);
    // Fatal on a mismatch, because the loop below indexes the list by the recipe's file count.
    ASSERT_EQ(list.Count(), static_cast<std::int32_t>(g.files.size()));
    // Offset where the first entry must begin. The loop then works out each later one itself: a
    // stored entry with a 5-byte name and 5 bytes of data moves it from 21 to 21 + 25 + 5 + 5 =
    // 56.
    std::int32_t position = 21;
    for (std::size_t i = 0; i < g.files.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const GoldenFile& file = g.files[i];
        EXPECT_EQ(list[index], file.name);
        const auto* info = list.ObjectAs<codec::TPackedFileInfo>(index);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->HeaderPosition, position);
        EXPECT_EQ(info->ExpandedSize, static_cast<std::int32_t>(file.data.size()));
        EXPECT_EQ(info->Method, g.method);
        EXPECT_EQ(info->DateTime, file.dosDateTime);
        EXPECT_EQ(info->Attributes, file.attributes);
        EXPECT_EQ(info->Locked, g.key > 0);
        // The key is added to the plain byte sum as an unsigned value, wrapping at 32 bits; with
        // key 0 the sum stands unchanged.
        EXPECT_EQ(info->Checksum, SumOf(file.data) + static_cast<std::uint32_t>(g.key));
        if (g.method == codec::kMethodStored) {
            EXPECT_EQ(info->CompressedSize, info->ExpandedSize);
        }
        position += 25 + static_cast<std::int32_t>(file.name.size()) + info->CompressedSize;
    }
    // The last entry must end exactly at the end of the file, with no bytes left over.
    EXPECT_EQ(position, static_cast<std::int32_t>(kept.size()));
}

// The kept file, and the same recipe written with the default encoder.
TEST_P(Golden, ExpandsIntoTheFilesAsMade) {
    const GoldenArchive& g = GetParam();
    const std::pair<const char*, Bytes> archives[] = {{"kept", GoldenBytes(g.fileName)},
                                                      {"default encoder", WriteGolden(g, false)}};
    for (const auto& [what, bytes] : archives) {
        // A new fixture for each archive, so files expanded from the first cannot satisfy the
        // checks on the second.
        CodecFixture f;
        f.codec.Key = g.key;
        f.codec.MakeDirectories = true;
        f.codec.SetTargetPath("C:\\Golden");
        runtime::TMemoryStream s{bytes};
        f.codec.ExpandEntries(s, nullptr);
        for (const auto& file : g.files) {
            const auto* written = f.fs.Find("C:\\Golden\\" + file.name);
            ASSERT_NE(written, nullptr) << what << ": " << file.name;
            // Compared inside EXPECT_TRUE, so a mismatch prints the archive and file name and not
            // both byte arrays.
            EXPECT_TRUE(written->data == file.data) << what << ": " << file.name;
            EXPECT_EQ(written->dosDateTime, file.dosDateTime) << what << ": " << file.name;
            EXPECT_EQ(written->attributes, file.attributes) << what << ": " << file.name;
        }
    }
}

// GoogleTest allows no dots in test names, so the name stops at the first one; the parts before it
// must differ between archives.
INSTANTIATE_TEST_SUITE_P(Data, Golden, ::testing::ValuesIn(GoldenArchives()), [](const auto& p) {
    std::string n = p.param.fileName;
    return n.substr(0, n.find('.'));
});

TEST(GoldenLocked, OpensOnlyWithItsKey) {
    const GoldenArchive* locked = nullptr;
    for (const auto& g : GoldenArchives())
        if (g.key > 0) locked = &g;
    // Without a keyed archive the test fails here and cannot pass without checking anything.
    ASSERT_NE(locked, nullptr);
    for (std::int32_t key : {0, 1, -0x01020304}) {
        CodecFixture f;
        f.codec.Key = key;
        f.codec.MakeDirectories = true;
        f.codec.SetTargetPath("C:\\Golden");
        runtime::TMemoryStream s{GoldenBytes(locked->fileName)};
        ExpectThrowWithMessage<codec::EInvalidKey>([&] { f.codec.ExpandEntries(s, nullptr); },
                                                   "File locked -- valid key required");
        // The refusal must come before any output file is created, not after a partial one.
        EXPECT_TRUE(f.fs.Files().empty()) << key;
    }
}

}  // namespace
