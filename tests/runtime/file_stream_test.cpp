// The platform's file streams: a file opened for reading only must read and seek exactly
// as the same file opened for reading and writing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/file_system.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Step {
    enum Kind { Read, Seek } kind;
    std::int32_t amount;  // bytes to read, or the seek's offset
    runtime::SeekOrigin origin = runtime::SeekOrigin::Beginning;
};

using runtime::SeekOrigin;

// Reads of header and chunk sizes and across the 64 KiB blocks, seeks back and forth
// within a block and out of it, from the end, before the start and past the end.
const Step kSteps[] = {
    {Step::Read, 21},     {Step::Read, 1},      {Step::Read, 8192},  {Step::Seek, 0, SeekOrigin::Current},
    {Step::Seek, -100, SeekOrigin::Current},    {Step::Read, 300},   {Step::Seek, 5},
    {Step::Read, 65536},  {Step::Read, 70000},  {Step::Seek, 65530}, {Step::Read, 12},
    {Step::Seek, 200, SeekOrigin::Current},     {Step::Read, 8192},  {Step::Seek, -1000000, SeekOrigin::Current},
    {Step::Read, 10},     {Step::Seek, -7, SeekOrigin::End},         {Step::Read, 100},
    {Step::Read, 1},      {Step::Seek, 10, SeekOrigin::End},         {Step::Read, 5},
    {Step::Seek, 131072}, {Step::Read, 0},      {Step::Read, 65535}, {Step::Seek, -65535, SeekOrigin::Current},
    {Step::Read, 65535},  {Step::Seek, -3},     {Step::Read, 4},     {Step::Seek, 199990},
    {Step::Read, 8192},   {Step::Read, 8192},
};

struct Outcome {
    std::int32_t result;
    Bytes bytes;
    std::int32_t position;
    bool operator==(const Outcome&) const = default;
};

Outcome Apply(runtime::TStream& s, const Step& step) {
    Outcome o{};
    if (step.kind == Step::Read) {
        o.bytes.assign(static_cast<std::size_t>(step.amount) + 1, 0xEE);
        o.result = s.Read(o.bytes.data(), step.amount);
        o.bytes.resize(o.result > 0 ? static_cast<std::size_t>(o.result) : 0);
    } else {
        o.result = s.Seek(step.amount, step.origin);
    }
    o.position = s.Position();
    return o;
}

TEST(FileStreams, ReadOnlyStreamReadsAndSeeksAsAReadWriteOne) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kirv_file_stream_test.bin";
    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    Bytes content(200000);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    {
        auto out = fs.CreateFileStream(path.string());
        ASSERT_NE(out, nullptr);
        out->WriteBuffer(content.data(), static_cast<std::int32_t>(content.size()));
    }
    {
        auto readOnly = fs.OpenFileStream(path.string(), runtime::FileAccess::Read, runtime::FileShare::ReadWrite);
        auto readWrite = fs.OpenFileStream(path.string(), runtime::FileAccess::ReadWrite, runtime::FileShare::ReadWrite);
        ASSERT_NE(readOnly, nullptr);
        ASSERT_NE(readWrite, nullptr);
        for (std::size_t i = 0; i < std::size(kSteps); ++i) {
            const Outcome expected = Apply(*readWrite, kSteps[i]);
            const Outcome got = Apply(*readOnly, kSteps[i]);
            EXPECT_EQ(got.result, expected.result) << "step " << i;
            EXPECT_EQ(got.position, expected.position) << "step " << i;
            EXPECT_TRUE(got.bytes == expected.bytes) << "step " << i;
        }
        EXPECT_EQ(readOnly->Size(), 200000);
        EXPECT_EQ(readOnly->Position(), readWrite->Position());
    }
    std::filesystem::remove(path);
}

}  // namespace
