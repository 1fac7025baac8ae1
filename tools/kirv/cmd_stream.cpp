// kirv encode / kirv decode: one raw packed stream through a coder, without archive
// headers, from a file or standard input to a file or standard output.
#include "codec/archive_codec.h"
#include "codec/lzh.h"
#include "runtime/exception.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/streams.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

bool IsStandard(const std::string& path) { return path.empty() || path == "-"; }

int RunStream(const TStreamOptions& options, TConsole& console, codec::TCodecDirection direction) {
    const std::uint8_t method = MethodNumber(options.method);
    if (direction == codec::TCodecDirection::Expand) {
        if (method == codec::kMethodLzh && !options.haveCount) throw ELzhNeedsCount();
        if (method != codec::kMethodLzh && options.haveCount) throw ECountOnlyForLzh();
    }
    // Refused before anything is read: an existing file as OUT (which may be IN itself),
    // and packed bytes for a terminal.
    if (!options.force) {
        if (!IsStandard(options.output) &&
            platform::Inspect(platform::NativePath(options.output)).kind == platform::PathKind::File)
            throw EOutputExists(options.output);
        if (IsStandard(options.output) && direction == codec::TCodecDirection::Compress && platform::IsTerminal(stdout))
            throw EPackedToTerminal();
    }
    std::unique_ptr<TStdioStream> in = TStdioStream::OpenInput(options.input);
    // A named regular file is read to its size (and shows progress); anything else up
    // to the most that one run can read.
    std::int32_t sourceSize = INT32_MAX;
    bool sized = false;
    if (!IsStandard(options.input)) {
        const platform::PathInfo info = platform::Inspect(options.input);
        if (info.kind == platform::PathKind::File) {
            if (info.size > INT32_MAX) throw EInputTooLarge();
            sourceSize = static_cast<std::int32_t>(info.size);
            sized = true;
        }
    }
    // A count past what the file's bits can yield is known to fail before anything is made.
    const bool expandsLzh = direction == codec::TCodecDirection::Expand && method == codec::kMethodLzh;
    if (expandsLzh && sized && options.count > codec::LzhMaxExpandedSize(sourceSize))
        throw EPackedDataEnds(options.count);
    std::unique_ptr<TStdioStream> out = TStdioStream::OpenOutput(options.output);

    codec::TArchiveCodec codec(runtime::PlatformFileSystem(), runtime::PlatformResources());
    codec.BestPacking = options.best;
    codec.ExactPacking = options.exact;
    if (sized) {
        codec.OnShowProgress = codec::TShowProgressEvent::Of<&TConsole::ItemPercent>(&console);
        console.BeginJob(sourceSize);
        console.BeginItem(sourceSize, options.input);
    }
    TCountingReader counted(*in);
    std::uint32_t sum = 0;
    bool pastEnd = false;
    codec.RunCodec(*out, counted, sourceSize, options.count, method, sum, direction, &pastEnd);
    console.EndJob();
    if (pastEnd) throw EPackedDataEnds(options.count);
    // Reading stops at the limit; input beyond it must not vanish unnoticed. (An LZH
    // decoder stops at its count and may leave input unread on purpose.)
    const bool readsAll = !expandsLzh;
    if (readsAll && counted.Count() == sourceSize) {
        std::uint8_t probe = 0;
        if (in->Read(&probe, 1) == 1) {
            if (sized) throw EFileChanged(options.input);
            throw EInputTooLarge();
        }
    }
    out->Close();
    return 0;
}

}  // namespace

int RunEncode(const TStreamOptions& options, TConsole& console) {
    return RunStream(options, console, codec::TCodecDirection::Compress);
}

int RunDecode(const TStreamOptions& options, TConsole& console) {
    return RunStream(options, console, codec::TCodecDirection::Expand);
}

}  // namespace kirv
