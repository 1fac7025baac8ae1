#include "codec/archive_writer.h"

#include "codec/codec_io.h"
#include "codec/errors.h"

namespace codec {

const char* TArchiveWriter::MethodIdFor(std::uint8_t method) {
    switch (method) {
    case kMethodRle: return kIdRle;
    case kMethodLzh: return kIdLzh;
    default: return kIdStored;
    }
}

TArchiveWriter::TArchiveWriter(runtime::TStream& out, TArchiveCodec& codec, std::uint8_t method)
    : out_(out), codec_(codec), method_(method), start_(out.Position()) {
    TArchiveHeader header;
    codec_.MakeArchiveHeader(header, MethodIdFor(method_), caMulti, 0);
    const auto bytes = EncodeArchiveHeader(header);
    out_.WriteBuffer(bytes.data(), kArchiveHeaderSize);
}

void TArchiveWriter::Add(const TArchiveEntrySource& source) {
    if (source.name.size() > static_cast<std::size_t>(kMaxNameLength)) throw EEntryNameTooLong();
    TEntryHeader entry;
    entry.NameLength = static_cast<std::int16_t>(source.name.size());
    entry.DateTime = source.dosDateTime;
    entry.Attributes = source.attributes;
    entry.ExpandedSize = source.size;
    entry.Method = method_;
    entry.LockFlag = codec_.Key > 0 ? 1 : 0;
    const std::int32_t headerAt = out_.Position();
    auto bytes = EncodeEntryHeader(entry);
    out_.WriteBuffer(bytes.data(), kEntryHeaderSize);
    out_.WriteBuffer(source.name.data(), entry.NameLength);
    const std::int32_t dataAt = out_.Position();

    std::uint32_t sum = 0;
    if (method_ == kMethodStored) {
        // Stored bytes are copied block by block and summed on the way.
        std::uint8_t block[kCodecBufferSize];
        std::int32_t left = source.size;
        while (left > 0) {
            const std::int32_t n = left < kCodecBufferSize ? left : kCodecBufferSize;
            source.data->ReadBuffer(block, n);
            sum = AddToChecksum(sum, block, static_cast<std::size_t>(n));
            out_.WriteBuffer(block, n);
            left -= n;
        }
    } else {
        codec_.RunCodec(out_, *source.data, source.size, 0, method_, sum, TCodecDirection::Compress);
    }
    const std::int32_t endAt = out_.Position();
    entry.CompressedSize = endAt - dataAt;
    entry.Checksum = codec_.Key > 0 ? sum + static_cast<std::uint32_t>(codec_.Key) : sum;
    bytes = EncodeEntryHeader(entry);
    out_.SetPosition(headerAt);
    out_.WriteBuffer(bytes.data(), kEntryHeaderSize);
    out_.SetPosition(endAt);
    total_ += source.size;
}

void TArchiveWriter::Finish() {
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
