// Shared pieces of the codec tests, and of the other tests that pack or expand archives:
// bytes and text, a component over an in-memory file system, archives packed with the
// archive writer, streams that record how they are used or fail on purpose, the exception checks,
// and an independent writer and reader of LZH symbol streams that drive the
// adaptive model symbol by symbol.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codec/archive_codec.h"
#include "codec/archive_writer.h"
#include "codec/lzh_model.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"
#include "runtime/stream.h"

namespace codec_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string ToText(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline std::uint32_t SumOf(const Bytes& b) {
    std::uint32_t sum = 0;
    for (std::uint8_t x : b) sum += x;
    return sum;
}

// A deterministic byte pattern (a small linear congruential generator, the same on
// every compiler and platform).
inline Bytes Pattern(std::size_t size, std::uint32_t seed, std::uint32_t alphabet = 256) {
    Bytes out(size);
    std::uint32_t x = seed;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>((x >> 16) % alphabet);
    }
    return out;
}

// Pattern's bytes as lower-case letters: the first `letters` of the alphabet.
inline std::string PatternText(std::size_t size, std::uint32_t seed, std::uint32_t letters) {
    std::string text = ToText(Pattern(size, seed, letters));
    for (char& c : text) c = static_cast<char>('a' + c);
    return text;
}

// One component over an in-memory file system and in-memory resources.
struct CodecFixture {
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    codec::TArchiveCodec codec{fs, resources};
};

// A file for WriteArchive: its name as stored, its bytes, date and attributes.
struct FileToPack {
    std::string name;
    Bytes data;
    std::uint32_t dosDateTime;
    std::uint16_t attributes;
};

// Packs files with the archive writer, as kirv create and the build pack them, with the
// codec's settings (its key, ExactPacking).
inline Bytes WriteArchive(codec::TArchiveCodec& codec, std::uint8_t method, const std::vector<FileToPack>& files) {
    runtime::TMemoryStream out;
    codec::TArchiveWriter writer(out, codec, method);
    for (const FileToPack& file : files) {
        runtime::TMemoryStream data{file.data};
        writer.Add({file.name, file.dosDateTime, file.attributes, &data, static_cast<std::int32_t>(file.data.size())});
    }
    writer.Finish();
    return out.Bytes();
}

// Packs bytes with a method through the compress direction of the driver; exact: LZH
// with the format's standard encoder (ExactPacking).
inline Bytes Pack(const Bytes& plain, std::uint8_t method, bool exact = false) {
    CodecFixture f;
    f.codec.ExactPacking = exact;
    runtime::TMemoryStream in{plain};
    runtime::TMemoryStream out;
    std::uint32_t sum = 0;
    f.codec.RunCodec(out, in, static_cast<std::int32_t>(plain.size()), 0, method, sum,
                     codec::TCodecDirection::Compress);
    return out.Bytes();
}

// Unpacks bytes through the expand direction of the driver.
inline Bytes Unpack(const Bytes& packed, std::uint8_t method, std::int32_t destSize) {
    CodecFixture f;
    runtime::TMemoryStream in{packed};
    runtime::TMemoryStream out;
    std::uint32_t sum = 0;
    f.codec.RunCodec(out, in, static_cast<std::int32_t>(packed.size()), destSize, method, sum,
                     codec::TCodecDirection::Expand);
    return out.Bytes();
}

// Runs fn and checks that it raises exactly the exception class E with that message.
template <class E, class Fn>
void ExpectThrowWithMessage(Fn&& fn, const std::string& message) {
    try {
        fn();
        ADD_FAILURE() << "nothing was raised; expected \"" << message << "\"";
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), message);
        EXPECT_EQ(typeid(e), typeid(E)) << "raised a class derived from the expected one";
    } catch (const std::exception& e) {
        ADD_FAILURE() << "raised another class (" << typeid(e).name() << "): " << e.what();
    }
}

// A progress handler that records the percentages it is called with and answers -1
// (stop) on one call.
struct ProgressLog {
    std::vector<std::int32_t> calls;
    std::size_t stopOnCall = 0;  // 1 = the first call; 0: never

    void Record(std::int32_t& percent) {
        calls.push_back(percent);
        if (calls.size() == stopOnCall) percent = -1;
    }
    codec::TShowProgressEvent Event() { return runtime::Bind<&ProgressLog::Record>(this); }
};

// A stream over bytes in memory that records every read and write size and every
// move of its position, and can be told to refuse writes after a number of bytes.
class RecordingStream : public runtime::TStream {
public:
    RecordingStream() = default;
    explicit RecordingStream(Bytes bytes) : bytes_(std::move(bytes)) {}

    std::int32_t Read(void* buffer, std::int32_t count) override {
        reads.push_back(count);
        const auto size = static_cast<std::int64_t>(bytes_.size());
        if (count <= 0 || position_ >= size) return 0;
        std::int64_t n64 = std::min<std::int64_t>(count, size - position_);
        if (maxRead > 0) n64 = std::min<std::int64_t>(n64, maxRead);
        const auto n = static_cast<std::int32_t>(n64);
        std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
        Move(position_ + n);
        return n;
    }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        writes.push_back(count);
        if (count <= 0) return 0;
        std::int64_t allowed = count;
        if (writeLimit >= 0) allowed = std::clamp<std::int64_t>(writeLimit - written_, 0, count);
        if (allowed == 0) return 0;
        const std::int64_t end = position_ + allowed;
        if (end > static_cast<std::int64_t>(bytes_.size())) bytes_.resize(static_cast<std::size_t>(end));
        std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(allowed));
        written_ += allowed;
        Move(end);
        return static_cast<std::int32_t>(allowed);
    }
    std::int32_t Seek(std::int32_t offset, runtime::SeekOrigin origin) override {
        std::int64_t base = 0;
        if (origin == runtime::SeekOrigin::Current) base = position_;
        if (origin == runtime::SeekOrigin::End) base = static_cast<std::int64_t>(bytes_.size());
        Move(std::clamp<std::int64_t>(base + offset, 0, INT32_MAX));
        return static_cast<std::int32_t>(position_);
    }
    std::int32_t Size() override { return static_cast<std::int32_t>(bytes_.size()); }

    const Bytes& Data() const { return bytes_; }
    // Moves to position 0 without counting it as a move backwards.
    void Rewind() { position_ = 0; }

    std::vector<std::int32_t> reads;
    std::vector<std::int32_t> writes;
    std::int64_t writeLimit = -1;  // bytes accepted in all before writes fail; -1: no limit
    std::int32_t maxRead = 0;      // most bytes one read delivers; 0: as many as asked
    int backwardMoves = 0;         // moves to a lower position other than back to 0

private:
    void Move(std::int64_t to) {
        if (to < position_ && to != 0) ++backwardMoves;
        position_ = to;
    }

    Bytes bytes_;
    std::int64_t position_ = 0;
    std::int64_t written_ = 0;
};

// A stream that takes every write and keeps nothing but the count and the sum.
class SinkStream : public runtime::TStream {
public:
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        if (count <= 0) return 0;
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        for (std::int32_t i = 0; i < count; ++i) sum += p[i];
        taken += count;
        return count;
    }
    std::int32_t Seek(std::int32_t, runtime::SeekOrigin) override { return static_cast<std::int32_t>(std::min<std::int64_t>(taken, INT32_MAX)); }

    std::int64_t taken = 0;
    std::uint32_t sum = 0;
};

// ---- LZH symbol streams, written and read with the model itself ----

// Bits collected most significant first into bytes; the last byte is padded with 0.
class BitWriter {
public:
    void Put(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) PutBit(((value >> i) & 1u) != 0);
    }
    void PutBits(const std::string& bits) {
        for (char c : bits) PutBit(c == '1');
    }
    void PutBit(bool bit) {
        if (fill_ == 0) bytes_.push_back(0);
        if (bit) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80u >> fill_));
        fill_ = (fill_ + 1) % 8;
    }
    const Bytes& Data() const { return bytes_; }

private:
    Bytes bytes_;
    int fill_ = 0;
};

// The code of the upper six bits of a distance value, from the table of code lengths:
// 1 value of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8, canonical in
// increasing order of the upper value.
struct DistanceCode {
    int length;
    std::uint32_t code;  // right-aligned, `length` bits
};

inline DistanceCode UpperCode(int upper) {
    static const int kFirst[] = {0, 1, 4, 12, 24, 48, 64};
    static const std::uint32_t kFirstCode[] = {0b000, 0b0010, 0b01010, 0b100100, 0b1100000, 0b11110000};
    for (int band = 0; band < 6; ++band) {
        if (upper < kFirst[band + 1])
            return {band + 3, kFirstCode[band] + static_cast<std::uint32_t>(upper - kFirst[band])};
    }
    return {0, 0};
}

// Writes symbols with the current code of a model of its own, then counts them in it,
// as the encoder does; distances with the fixed code.
class SymbolWriter {
public:
    SymbolWriter() { model_.ResetModel(); }

    // Returns the code length used.
    int Symbol(int symbol) {
        std::string code;
        int k = model_.HuffParent[static_cast<std::size_t>(codec::lzh::kLeafBase + symbol)];
        while (k != codec::lzh::kRoot) {
            code.insert(code.begin(), (k & 1) != 0 ? '1' : '0');
            k = model_.HuffParent[static_cast<std::size_t>(k)];
        }
        bits_.PutBits(code);
        model_.UpdateModel(symbol);
        return static_cast<int>(code.size());
    }
    void Literal(std::uint8_t b) { Symbol(b); }
    void Match(int length, int distance) {
        Symbol(length + codec::lzh::kMatchSymbolBase);
        const DistanceCode c = UpperCode(distance / 64);
        bits_.Put(c.code, c.length);
        bits_.Put(static_cast<std::uint32_t>(distance % 64), 6);
    }
    // Bits written as they stand, such as a hand-made distance code.
    void RawBits(const std::string& bits) { bits_.PutBits(bits); }
    const Bytes& Data() const { return bits_.Data(); }
    codec::lzh::TLzhModel& Model() { return model_; }

private:
    codec::lzh::TLzhModel model_;
    BitWriter bits_;
};

// Reads a packed stream symbol by symbol, noting each symbol's code length and
// distance; bits past the end read as 0. Stops once `count` bytes are accounted for.
struct ReadSymbol {
    int symbol;
    int codeLength;
    int distance;  // -1 for a literal
};

inline std::vector<ReadSymbol> ReadSymbols(const Bytes& packed, std::int64_t count) {
    codec::lzh::TLzhModel model;
    model.ResetModel();
    std::size_t bit = 0;
    const auto next = [&]() -> unsigned {
        const std::size_t byte = bit / 8;
        const unsigned v = byte < packed.size() ? (static_cast<unsigned>(packed[byte]) >> (7 - bit % 8)) & 1u : 0u;
        ++bit;
        return v;
    };
    std::vector<ReadSymbol> out;
    std::int64_t produced = 0;
    while (produced < count) {
        int c = model.HuffChild[codec::lzh::kRoot];
        int length = 0;
        while (c < codec::lzh::kLeafBase) {
            c = model.HuffChild[static_cast<std::size_t>(c) + next()];
            ++length;
        }
        const int symbol = c - codec::lzh::kLeafBase;
        model.UpdateModel(symbol);
        int distance = -1;
        if (symbol >= 256) {
            int upper = -1;
            std::uint32_t code = 0;
            for (int len = 1; len <= 8 && upper < 0; ++len) {
                code = (code << 1) | next();
                for (int u = 0; u < 64; ++u) {
                    const DistanceCode d = UpperCode(u);
                    if (d.length == len && d.code == code) upper = u;
                }
            }
            std::uint32_t lower = 0;
            for (int i = 0; i < 6; ++i) lower = (lower << 1) | next();
            distance = upper * 64 + static_cast<int>(lower);
            produced += symbol - codec::lzh::kMatchSymbolBase;
        } else {
            ++produced;
        }
        out.push_back({symbol, length, distance});
    }
    return out;
}

}  // namespace codec_test
