/*
 * Builds an archive on a stream in one forward pass and goes back only to fill in headers whose
 * numbers were not known when they were written. The constructor puts down an archive header with
 * a total of 0, Add or AddPacked appends entries, and Finish rewrites that header, so it has to
 * come after the last entry. Both ways of adding share BeginEntry and EndEntry and differ only in
 * whether the data is packed here or copied ready packed. Each rewrite returns to the end of the
 * output, where the next entry begins.
 */
#include "codec/archive_writer.h"

#include "codec/codec_io.h"
#include "codec/errors.h"

namespace codec {

const char* TArchiveWriter::MethodIdFor(std::uint8_t method) {
    // A method the codec cannot pack (one without a name) is written as stored.
    const TMethodInfo* info = MethodByNumber(method);
    return (info != nullptr && info->Name != nullptr ? info : &kMethods[kMethodStored])->Id;
}

// start_ is taken before the header goes out, so an archive may begin in the middle of a stream
// and Finish still finds its header.
TArchiveWriter::TArchiveWriter(runtime::TStream& out, TArchiveCodec& codec, std::uint8_t method)
    : out_(out), codec_(codec), method_(method), start_(out.Position()) {
    TArchiveHeader header;
    codec_.MakeArchiveHeader(header, MethodIdFor(method_), caMulti, 0);
    const auto bytes = EncodeArchiveHeader(header);
    out_.WriteBuffer(bytes.data(), kArchiveHeaderSize);
}

void TArchiveWriter::CheckName(const std::string& name) {
    if (name.size() > static_cast<std::size_t>(kMaxNameLength)) throw EEntryNameTooLong();
}

std::uint32_t TArchiveWriter::Pack(const TPacking& packing, std::uint8_t method, runtime::TStream& data,
                                   std::int32_t size, runtime::TStream& out) {
    std::uint32_t sum = 0;
    if (method == kMethodStored) {
        // Stored bytes are copied block by block and summed on the way.
        std::uint8_t block[kCodecBufferSize];
        // A size of 20000 goes through as blocks of 8192, 8192 and 3616 bytes; a size of 0 copies
        // nothing and the sum stays 0.
        std::int32_t left = size;
        while (left > 0) {
            const std::int32_t n = left < kCodecBufferSize ? left : kCodecBufferSize;
            data.ReadBuffer(block, n);
            sum = AddToChecksum(sum, block, static_cast<std::size_t>(n));
            out.WriteBuffer(block, n);
            left -= n;
        }
    } else {
        sum = PackCoded(out, data, size, method, packing);
    }
    return sum;
}

std::int32_t TArchiveWriter::BeginEntry(const TArchiveEntrySource& source, TEntryHeader& entry) {
    // The name is checked before the first write, so one that is too long leaves the output
    // untouched.
    CheckName(source.name);
    entry.NameLength = static_cast<std::int16_t>(source.name.size());
    entry.DateTime = source.dosDateTime;
    entry.Attributes = source.attributes;
    entry.ExpandedSize = source.size;
    entry.Method = method_;
    // EndEntry makes the same test to decide whether the checksum holds the key, so Key must not
    // change between the two calls.
    entry.LockFlag = codec_.Key > 0 ? 1 : 0;
    const std::int32_t headerAt = out_.Position();
    const auto bytes = EncodeEntryHeader(entry);
    out_.WriteBuffer(bytes.data(), kEntryHeaderSize);
    out_.WriteBuffer(source.name.data(), entry.NameLength);
    return headerAt;
}

void TArchiveWriter::EndEntry(const TArchiveEntrySource& source, TEntryHeader& entry, std::int32_t headerAt,
                              std::int32_t dataAt, std::uint32_t sum) {
    const std::int32_t endAt = out_.Position();
    // The packed size is measured on the output, not taken from the caller: data from 1000 to 1450
    // gives 450.
    entry.CompressedSize = endAt - dataAt;
    // The addition wraps modulo 2^32, as it does in CheckSum when the entry is expanded: a sum of
    // 0xFFFFFFFF with key 2 is stored as 1.
    entry.Checksum = codec_.Key > 0 ? sum + static_cast<std::uint32_t>(codec_.Key) : sum;
    const auto bytes = EncodeEntryHeader(entry);
    out_.SetPosition(headerAt);
    out_.WriteBuffer(bytes.data(), kEntryHeaderSize);
    out_.SetPosition(endAt);
    total_ += source.size;
}

void TArchiveWriter::Add(const TArchiveEntrySource& source) {
    TEntryHeader entry;
    const std::int32_t headerAt = BeginEntry(source, entry);
    const std::int32_t dataAt = out_.Position();
    const std::uint32_t sum = Pack(codec_.Packing(), method_, *source.data, source.size, out_);
    EndEntry(source, entry, headerAt, dataAt, sum);
}

void TArchiveWriter::AddPacked(const TArchiveEntrySource& source, std::uint32_t sum, runtime::TStream& packed,
                               std::int32_t packedSize) {
    TEntryHeader entry;
    const std::int32_t headerAt = BeginEntry(source, entry);
    const std::int32_t dataAt = out_.Position();
    out_.CopyFrom(packed, packedSize);
    EndEntry(source, entry, headerAt, dataAt, sum);
}

void TArchiveWriter::Finish() {
    // total_ has 64 bits so that the overflow can be seen here: two entries of 1500000000 bytes
    // make 3000000000, more than the header's 32-bit field holds. The header then keeps its total
    // of 0.
    if (total_ > INT32_MAX) throw EArchiveTotalTooLarge();
    TArchiveHeader header;
    codec_.MakeArchiveHeader(header, MethodIdFor(method_), caMulti, static_cast<std::int32_t>(total_));
    const auto bytes = EncodeArchiveHeader(header);
    const std::int32_t endAt = out_.Position();
    out_.SetPosition(start_);
    out_.WriteBuffer(bytes.data(), kArchiveHeaderSize);
    out_.SetPosition(endAt);
}

}  // namespace codec
