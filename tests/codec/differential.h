// Differential checks of the fast coders against the reference coders: plain
// functions, free of any test framework, so that fuzz targets can call them too.
//
// A run puts one coder over the driver's byte source and sink with an input stream
// and an output stream that write one shared log: every read (asked, got), every
// write (its size), every progress call (its percentage). The two coders agree when
// the logs, the bytes that reached the output stream, where the input stream stands,
// EndOfInput, the two sums and the exception that ended the run (if any) are all the
// same. So the fast coders must read the same chunks at the same moments relative to
// the bytes they write, not just produce the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "codec/codec_io.h"
#include "codec/lzh.h"
#include "codec/reference/reference.h"
#include "codec/rle.h"
#include "runtime/exception.h"
#include "runtime/stream.h"

namespace codec_differential {

using Bytes = std::vector<std::uint8_t>;

enum class TCoder { RleExpand, RleCompress, LzhExpand, LzhCompress };

inline const char* CoderName(TCoder coder) {
    switch (coder) {
    case TCoder::RleExpand: return "RleExpand";
    case TCoder::RleCompress: return "RleCompress";
    case TCoder::LzhExpand: return "LzhExpand";
    case TCoder::LzhCompress: return "LzhCompress";
    }
    return "?";
}

// How a run's surroundings behave.
struct TRunOptions {
    std::int64_t sourceSize = -1;  // the run's source size; -1: the input's length
    std::int32_t count = 0;        // LzhExpand's destination size
    bool progress = false;         // assign a progress handler
    int stopAtCall = 0;            // the handler answers -1 on this call (1 = first); 0: never
    int stopEvery = 0;             // ... and on every call whose number is a multiple of this
    int throwAtCall = 0;           // the handler raises on this call; 0: never
    std::int32_t maxRead = 0;      // most bytes one read of the input delivers; 0: as asked
    std::int64_t writeLimit = -1;  // bytes the output takes before its writes fail; -1: all
    std::int32_t startAt = 0;      // where the input stream stands when the run starts
};

// What a run did.
struct TRunRecord {
    Bytes output;
    std::vector<std::int64_t> log;  // reads: -(asked * 65536 + got) - 1; writes: size; progress: 1 << 40 | percent
    std::int32_t inputPosition = 0;
    bool endOfInput = false;
    std::uint32_t inSum = 0;
    std::uint32_t outSum = 0;
    std::string failure;  // the class and message of the exception that ended the run
};

// The input and the output of a run, logging into one list.
class TLoggedStream : public runtime::TStream {
public:
    TLoggedStream(std::vector<std::int64_t>& log, Bytes bytes, std::int32_t maxRead, std::int64_t writeLimit)
        : log_(log), bytes_(std::move(bytes)), maxRead_(maxRead), writeLimit_(writeLimit) {}

    std::int32_t Read(void* buffer, std::int32_t count) override {
        const auto size = static_cast<std::int64_t>(bytes_.size());
        std::int64_t n = count <= 0 || position_ >= size ? 0 : std::min<std::int64_t>(count, size - position_);
        if (maxRead_ > 0) n = std::min<std::int64_t>(n, maxRead_);
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        log_.push_back(-(static_cast<std::int64_t>(count) * 65536 + n) - 1);
        return static_cast<std::int32_t>(n);
    }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        log_.push_back(count);
        if (count <= 0) return 0;
        std::int64_t n = count;
        if (writeLimit_ >= 0) n = std::clamp<std::int64_t>(writeLimit_ - static_cast<std::int64_t>(bytes_.size()), 0, count);
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), p, p + n);
        position_ = static_cast<std::int64_t>(bytes_.size());
        return static_cast<std::int32_t>(n);
    }
    std::int32_t Seek(std::int32_t offset, runtime::SeekOrigin origin) override {
        std::int64_t base = 0;
        if (origin == runtime::SeekOrigin::Current) base = position_;
        if (origin == runtime::SeekOrigin::End) base = static_cast<std::int64_t>(bytes_.size());
        position_ = std::clamp<std::int64_t>(base + offset, 0, INT32_MAX);
        return static_cast<std::int32_t>(position_);
    }
    std::int32_t Size() override { return static_cast<std::int32_t>(bytes_.size()); }

    Bytes& Data() { return bytes_; }

private:
    std::vector<std::int64_t>& log_;
    Bytes bytes_;
    std::int32_t maxRead_;
    std::int64_t writeLimit_;
    std::int64_t position_ = 0;
};

// The handler's exception, told apart from the codec's own.
struct THandlerFailure : std::exception {
    const char* what() const noexcept override { return "handler failure"; }
};

// The progress handler of a run: logs each call, stops or raises as the options say.
struct TProgressHandler {
    TRunRecord& record;
    const TRunOptions& options;
    int calls = 0;

    void Progress(std::int32_t& percentage) {
        ++calls;
        record.log.push_back((std::int64_t{1} << 40) | static_cast<std::uint32_t>(percentage));
        if (calls == options.throwAtCall) throw THandlerFailure();
        if (calls == options.stopAtCall || (options.stopEvery > 0 && calls % options.stopEvery == 0)) percentage = -1;
    }
};

// Runs one coder, fast or reference, over `input`.
inline TRunRecord RunCoder(bool fast, TCoder coder, const Bytes& input, const TRunOptions& options) {
    TRunRecord record;
    TLoggedStream in(record.log, input, options.maxRead, -1);
    TLoggedStream out(record.log, {}, 0, options.writeLimit);
    in.SetPosition(options.startAt);
    const auto sourceSize = static_cast<std::int32_t>(
        options.sourceSize >= 0 ? options.sourceSize : static_cast<std::int64_t>(input.size()) - options.startAt);
    TProgressHandler handler{record, options};
    codec::TShowProgressEvent progress;
    if (options.progress) progress = runtime::Bind<&TProgressHandler::Progress>(&handler);
    try {
        codec::TCodecIo io(in, out, sourceSize, progress);
        switch (coder) {
        case TCoder::RleExpand: fast ? codec::RleExpand(io) : codec::reference::RleExpand(io); break;
        case TCoder::RleCompress: fast ? codec::RleCompress(io) : codec::reference::RleCompress(io); break;
        case TCoder::LzhExpand:
            if (fast) {
                codec::LzhExpand(io, options.count);
            } else {
                codec::reference::LzhExpand(io, options.count);
            }
            break;
        case TCoder::LzhCompress: fast ? codec::LzhCompressExact(io) : codec::reference::LzhCompress(io); break;
        }
        record.endOfInput = io.EndOfInput;
        io.Finish();
        record.inSum = io.InSum;
        record.outSum = io.OutSum;
    } catch (const runtime::Exception& e) {
        record.failure = std::string(typeid(e).name()) + ": " + e.what();
    } catch (const std::exception& e) {
        record.failure = std::string(typeid(e).name()) + ": " + e.what();
    }
    record.inputPosition = in.Position();
    record.output = std::move(out.Data());
    return record;
}

// An empty string when the fast and the reference coder behave alike on this input,
// else what differs first.
inline std::string Compare(TCoder coder, const Bytes& input, const TRunOptions& options = {}) {
    const TRunRecord fast = RunCoder(true, coder, input, options);
    const TRunRecord reference = RunCoder(false, coder, input, options);
    std::ostringstream diff;
    diff << CoderName(coder) << " on " << input.size() << " bytes (count " << options.count << "): ";
    if (fast.failure != reference.failure) {
        diff << "failure \"" << fast.failure << "\", reference \"" << reference.failure << "\"";
    } else if (fast.output != reference.output) {
        const auto at = std::mismatch(fast.output.begin(), fast.output.end(), reference.output.begin(), reference.output.end());
        diff << "output of " << fast.output.size() << " bytes, reference " << reference.output.size()
             << "; first difference at " << (at.first - fast.output.begin());
    } else if (fast.log != reference.log) {
        const auto at = std::mismatch(fast.log.begin(), fast.log.end(), reference.log.begin(), reference.log.end());
        diff << "stream operations differ from operation " << (at.first - fast.log.begin()) << " of "
             << reference.log.size();
    } else if (fast.inputPosition != reference.inputPosition) {
        diff << "input left at " << fast.inputPosition << ", reference " << reference.inputPosition;
    } else if (fast.endOfInput != reference.endOfInput) {
        diff << "EndOfInput " << fast.endOfInput << ", reference " << reference.endOfInput;
    } else if (fast.inSum != reference.inSum || fast.outSum != reference.outSum) {
        diff << "sums " << fast.inSum << "/" << fast.outSum << ", reference " << reference.inSum << "/"
             << reference.outSum;
    } else {
        return {};
    }
    return diff.str();
}

// Packs with the reference encoder, as a source of valid streams to damage.
inline Bytes ReferencePack(TCoder encoder, const Bytes& plain) {
    return RunCoder(false, encoder, plain, {}).output;
}

}  // namespace codec_differential
