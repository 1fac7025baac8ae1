// kirv create: packs files and folders into a new archive. The archive is written
// under a temporary name beside its final one and renamed into place only when it is
// complete (temporary_file.h), so a failure leaves no partial archive (and keeps an
// older one).
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "codec/archive_writer.h"
#include "runtime/ascii.h"
#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/gather.h"
#include "tools/kirv/jobs.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/streams.h"
#include "tools/kirv/temporary_file.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

// Packs one file on a worker into memory.
class TPackJob : public TJob {
public:
    TPackJob(const codec::TPacking& packing, std::uint8_t method, runtime::TStream& in, std::int64_t size)
        : packing_(packing), method_(method), in_(in), size_(static_cast<std::int32_t>(size)) {}
    const TProgressLog& Progress() const { return progress_; }
    runtime::TMemoryStream& Packed() { return packed_; }
    std::uint32_t Sum() const { return sum_; }
    // The bytes read from the file.
    std::int64_t Read() const { return read_; }

private:
    void Work(unsigned) override {
        codec::TPacking packing = packing_;
        packing.progress = codec::TShowProgressEvent::Of<&TProgressLog::Percent>(&progress_);
        TCountingReader counted(in_);
        try {
            sum_ = codec::TArchiveWriter::Pack(packing, method_, counted, size_, packed_);
        } catch (...) {
            read_ = counted.Count();
            throw;
        }
        read_ = counted.Count();
    }

    const codec::TPacking& packing_;  // the command's settings
    std::uint8_t method_;
    runtime::TStream& in_;
    std::int32_t size_;
    TProgressLog progress_;
    runtime::TMemoryStream packed_;
    std::uint32_t sum_ = 0;
    std::int64_t read_ = 0;
};

}  // namespace

std::uint8_t MethodNumber(const std::string& name) {
    for (const codec::TMethodInfo& method : codec::kMethods)
        if (method.Name != nullptr && runtime::SameTextAscii(name, method.Name)) return method.Number;
    return codec::kMethodStored;
}

std::vector<std::string> MethodNames(bool codersOnly) {
    std::vector<std::string> names;
    for (const codec::TMethodInfo& method : codec::kMethods)
        if (method.Name != nullptr && !(codersOnly && method.Number == codec::kMethodStored)) names.push_back(method.Name);
    return names;
}

int RunCreate(const TCreateOptions& options, TConsole& console) {
    if (options.archive == "-" && !options.force && platform::IsTerminal(stdout)) throw EPackedToTerminal();
    std::vector<std::string> problems;
    std::vector<TInputFile> files =
        GatherInputs(options.folder, options.paths, problems, console, options.dereference, options.exclude);
    // Every name that cannot be packed or would be lost on Windows is said before anything
    // is written.
    for (std::string& problem : NameProblems(files)) problems.push_back(std::move(problem));
    for (const std::string& problem : problems) console.Error(problem);
    if (!problems.empty()) return 1;
    CheckLimits(files);
    OrderForTheWalk(files);
    CheckArchiveSize(files, MethodNumber(options.method));

    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    // "-", a device or a FIFO: the archive is made in memory and written there once
    // complete, as to a stream (a device is never replaced by a file).
    const bool toStandardOutput = options.archive == "-" && options.intoMemory == nullptr;
    console.ListOnStandardError(toStandardOutput);
    std::unique_ptr<TStdioStream> device;
    if (!toStandardOutput && options.intoMemory == nullptr &&
        platform::Inspect(platform::NativePath(options.archive)).kind == platform::PathKind::Other)
        device = TStdioStream::OpenDevice(options.archive);
    const bool toStream = toStandardOutput || device || options.intoMemory != nullptr;
    if (!toStream && !options.force && (fs.FileExists(options.archive) || fs.DirectoryExists(options.archive)))
        throw EArchiveExists(options.archive);
    // -f replaces an archive, never a folder: refused before anything is packed.
    if (!toStream && fs.DirectoryExists(options.archive)) throw ECannotOpen(options.archive, "Is a directory");
    codec::TArchiveCodec codec(fs, runtime::PlatformResources());
    codec.Key = options.key;
    codec.BestPacking = options.best;
    codec.ExactPacking = options.exact;
    codec.OnShowProgress = codec::TShowProgressEvent::Of<&TConsole::ItemPercent>(&console);

    std::optional<TTemporaryFile> temporary;
    std::unique_ptr<runtime::TMemoryStream> inMemory;
    if (options.intoMemory == nullptr && toStream) inMemory = std::make_unique<runtime::TMemoryStream>();
    if (!toStream) temporary.emplace(fs, options.archive);
    runtime::TStream* sink = options.intoMemory;
    if (sink == nullptr) sink = inMemory ? static_cast<runtime::TStream*>(inMemory.get()) : &temporary->Stream();
    runtime::TStream& archive = *sink;
    std::int64_t total = 0;
    for (const TInputFile& f : files) total += f.size;

    // Files of at most kInMemory bytes are packed on worker threads into memory (jobs.h
    // bounds how many and how much); larger ones are packed straight into the archive,
    // and every entry is written, on this thread in archive order.
    const unsigned threads = WorkerThreads(options.jobs);
    const codec::TPacking packing = codec.Packing();
    struct TTurn {
        const TInputFile* file = nullptr;
        std::unique_ptr<runtime::TFileStream> in;  // null when it could not be opened
        std::exception_ptr openError;
        std::unique_ptr<TPackJob> job;  // null: packed on this thread
    };
    const auto open = [&](TTurn& turn) {
        const TInputFile& f = *turn.file;
        turn.in = fs.OpenFileStream(f.path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite);
        if (!turn.in) turn.openError = std::make_exception_ptr(ECannotOpen(f.path, OpenFailureReason(fs, f.path)));
    };
    bool changed = false;  // a file changed while it was read
    console.BeginJob(total);
    {
        codec::TArchiveWriter writer(archive, codec, MethodNumber(options.method));
        TOrderedWork<TTurn> work(threads);
        // Writes an entry; false when it failed (and was reported).
        const auto takeUp = [&](TTurn& turn) {
            const TInputFile& f = *turn.file;
            console.BeginItem(f.size, platform::NativeName(f.name));
            if (!turn.in && !turn.openError) open(turn);
            if (turn.openError) std::rethrow_exception(turn.openError);
            codec::TArchiveEntrySource source;
            source.name = f.name;
            source.dosDateTime = f.dosDateTime;
            source.attributes = f.attributes;
            source.size = static_cast<std::int32_t>(f.size);
            std::int64_t read = 0;
            try {
                if (turn.job) {
                    work.Wait(*turn.job);
                    codec::TArchiveWriter::CheckName(f.name);
                    turn.job->Progress().Replay(console);
                    if (turn.job->Error()) std::rethrow_exception(turn.job->Error());
                    runtime::TMemoryStream& packed = turn.job->Packed();
                    packed.SetPosition(0);
                    writer.AddPacked(source, turn.job->Sum(), packed, packed.Size());
                    read = turn.job->Read();
                } else {
                    TCountingReader counted(*turn.in);
                    source.data = &counted;
                    writer.Add(source);
                    read = counted.Count();
                }
            } catch (const runtime::Exception& e) {
                console.Error(platform::NativeName(f.name), e.Message());
                return false;
            }
            // A file that shrank after it was measured would leave a wrong size in its entry.
            if (read != f.size) throw EFileChanged(f.name);
            // One that grew or was written meanwhile is packed as read (its size and date
            // as gathered, the archive consistent), and said.
            const platform::PathInfo now = platform::Inspect(f.path);
            if (now.kind != platform::PathKind::File || now.size != f.size || now.stamp != f.stamp) {
                console.Error(EFileChanged(platform::NativeName(f.name)).Message());
                changed = true;
            }
            console.Listed(platform::NativeName(f.name));
            // Stream positions are 32-bit: an archive that reaches the limit cannot be addressed.
            if (archive.Position() >= INT32_MAX) throw EArchiveTooLarge();
            return true;
        };
        work.SetSteps(nullptr, takeUp);
        for (const TInputFile& f : files) {
            const bool parallel = threads > 0 && f.size <= kInMemory;
            const std::int64_t held = parallel ? f.size : 0;
            if (!work.MakeRoom(held)) return 1;
            TTurn turn;
            turn.file = &f;
            if (parallel) {
                open(turn);
                if (turn.in) {
                    turn.job = std::make_unique<TPackJob>(packing, MethodNumber(options.method), *turn.in, f.size);
                    work.Start(*turn.job);
                }
            }
            const std::int64_t holds = turn.job ? held : 0;
            if (!work.Add(std::move(turn), holds)) return 1;
        }
        if (!work.Finish()) return 1;
        writer.Finish();
    }
    console.EndJob();
    if (options.intoMemory != nullptr) return changed ? 1 : 0;
    if (toStream) {
        const std::vector<std::uint8_t>& bytes = inMemory->Bytes();
        const std::unique_ptr<TStdioStream> stream = device ? std::move(device) : TStdioStream::OpenOutput(options.archive);
        stream->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        stream->Close();
        return changed ? 1 : 0;
    }
    temporary->PutInPlace();
    return changed ? 1 : 0;
}

}  // namespace kirv
