// Builds archive bytes by hand, field by field, so that tests can make archives that
// are truncated, inconsistent or hostile as well as well-formed ones. Every integer is
// written here little-endian with its own width, independently of the codec's encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec_test_support.h"

namespace codec_test {

// One entry for ArchiveBuilder to write, field by field; unset fields get the values
// of a well-formed entry.
struct EntryToBuild {
    std::string name;
    Bytes packed;                            // the packed data as it follows the name
    std::uint8_t method = 0;
    std::optional<std::int32_t> expanded;    // default: packed.size() (right for stored data)
    std::optional<std::int32_t> compressed;  // default: packed.size()
    std::optional<std::uint32_t> checksum;   // default: the sum of the packed bytes (right for stored data)
    std::optional<std::int16_t> nameLength;  // default: name.size()
    std::int32_t lockFlag = 0;
    std::uint32_t dateTime = 0x52CF5A8F;     // 2021-06-15 11:20:30
    std::uint16_t attributes = 0x20;
};

// A stored entry holding plain bytes.
inline EntryToBuild Stored(std::string name, Bytes data) {
    EntryToBuild e;
    e.name = std::move(name);
    e.packed = std::move(data);
    return e;
}
inline EntryToBuild Stored(std::string name, const std::string& text) { return Stored(std::move(name), FromText(text)); }

// An entry packed with method 1 or 2, with its sizes and checksum.
inline EntryToBuild Packed(std::string name, const Bytes& plain, std::uint8_t method) {
    EntryToBuild e;
    e.name = std::move(name);
    e.packed = Pack(plain, method);
    e.method = method;
    e.expanded = static_cast<std::int32_t>(plain.size());
    e.checksum = SumOf(plain);
    return e;
}

class ArchiveBuilder {
public:
    // The archive header. A total of nullopt is filled in by Build with the sum of
    // the entries' expanded sizes.
    ArchiveBuilder& Header(const std::string& methodId = "NON", std::optional<std::int32_t> total = std::nullopt,
                           std::uint8_t archiveType = 1, const std::string& signature = "KIRV\x1A") {
        header_ = true;
        signature_ = signature;
        methodId_ = methodId;
        total_ = total;
        archiveType_ = archiveType;
        return *this;
    }
    ArchiveBuilder& Entry(const EntryToBuild& e) {
        entries_.push_back(e);
        return *this;
    }
    // Bytes appended after everything else.
    ArchiveBuilder& Tail(const Bytes& bytes) {
        tail_.insert(tail_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    Bytes Build() const {
        Bytes out;
        if (header_) {
            std::int64_t sum = 0;
            for (const auto& e : entries_) sum += Expanded(e);
            for (std::size_t i = 0; i < 5; ++i) out.push_back(i < signature_.size() ? static_cast<std::uint8_t>(signature_[i]) : 0);
            for (std::size_t i = 0; i < 3; ++i) out.push_back(i < methodId_.size() ? static_cast<std::uint8_t>(methodId_[i]) : 0);
            Put32(out, static_cast<std::uint32_t>(total_.value_or(static_cast<std::int32_t>(sum))));
            out.push_back(archiveType_);
            Put32(out, 0);  // reserved
            Put32(out, 0);  // lock flag
        }
        for (const auto& e : entries_) {
            Put16(out, static_cast<std::uint16_t>(e.nameLength.value_or(static_cast<std::int16_t>(e.name.size()))));
            Put32(out, e.dateTime);
            Put16(out, e.attributes);
            Put32(out, static_cast<std::uint32_t>(Expanded(e)));
            Put32(out, static_cast<std::uint32_t>(e.compressed.value_or(static_cast<std::int32_t>(e.packed.size()))));
            out.push_back(e.method);
            Put32(out, e.checksum.value_or(SumOf(e.packed)));
            Put32(out, static_cast<std::uint32_t>(e.lockFlag));
            out.insert(out.end(), e.name.begin(), e.name.end());
            out.insert(out.end(), e.packed.begin(), e.packed.end());
        }
        out.insert(out.end(), tail_.begin(), tail_.end());
        return out;
    }

    static void Put16(Bytes& out, std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void Put32(Bytes& out, std::uint32_t v) {
        Put16(out, v & 0xFFFFu);
        Put16(out, v >> 16);
    }

private:
    static std::int32_t Expanded(const EntryToBuild& e) { return e.expanded.value_or(static_cast<std::int32_t>(e.packed.size())); }

    bool header_ = false;
    std::string signature_;
    std::string methodId_;
    std::optional<std::int32_t> total_;
    std::uint8_t archiveType_ = 1;
    std::vector<EntryToBuild> entries_;
    Bytes tail_;
};

}  // namespace codec_test
