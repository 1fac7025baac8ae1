// The byte source and sink form their sums a buffer at a time: whatever point a run
// ends at (inside a chunk, right after a refill, after a stop, past the end), InSum
// is the sum of the bytes FetchByte returned and OutSum that of the bytes given to
// EmitByte.
#include <gtest/gtest.h>

#include "codec/codec_io.h"
#include "codec_test_support.h"

namespace {

using namespace codec_test;

std::uint32_t SumOfFirst(const Bytes& b, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n && i < b.size(); ++i) sum += b[i];
    return sum;
}

TEST(CodecIoSums, InSumCountsTheBytesReturnedWhereverTheRunEnds) {
    const Bytes data = Pattern(25000, 17);
    for (std::size_t fetches : {0u, 1u, 100u, 8191u, 8192u, 8193u, 16385u, 25000u, 25003u}) {
        runtime::TMemoryStream in{data};
        runtime::TMemoryStream out;
        codec::TCodecIo io(in, out, 25000, nullptr);
        for (std::size_t i = 0; i < fetches; ++i) io.FetchByte();
        io.UpdateSums();
        EXPECT_EQ(io.InSum, SumOfFirst(data, fetches)) << fetches;
        io.Finish();
        EXPECT_EQ(io.InSum, SumOfFirst(data, fetches)) << "after Finish, " << fetches;
    }
}

TEST(CodecIoSums, BytesDeliveredAfterAStopCountAndTheZerosDoNot) {
    const Bytes data = Pattern(20000, 3);
    runtime::TMemoryStream in{data};
    runtime::TMemoryStream out;
    ProgressLog progress;
    progress.stopOnCall = 2;
    codec::TCodecIo io(in, out, 20000, progress.Event());
    for (int i = 0; i < 8192; ++i) io.FetchByte();
    EXPECT_EQ(io.FetchByte(), 0);  // the stopped refill
    EXPECT_TRUE(io.EndOfInput);
    for (int i = 0; i < 10; ++i) io.FetchByte();  // the stopped chunk, still delivered
    io.Finish();
    EXPECT_EQ(io.InSum, SumOfFirst(data, 8202));
}

TEST(CodecIoSums, OutSumCountsEveryByteEmittedAcrossBlocks) {
    for (std::size_t emits : {0u, 1u, 8192u, 8193u, 16384u, 30001u}) {
        const Bytes data = Pattern(emits, 9);
        runtime::TMemoryStream in;
        runtime::TMemoryStream out;
        codec::TCodecIo io(in, out, 0, nullptr);
        for (std::uint8_t b : data) io.EmitByte(b);
        io.UpdateSums();
        EXPECT_EQ(io.OutSum, SumOf(data)) << emits;
        io.Finish();
        EXPECT_EQ(io.OutSum, SumOf(data)) << "after Finish, " << emits;
        EXPECT_EQ(out.Bytes(), data);
    }
}

}  // namespace
