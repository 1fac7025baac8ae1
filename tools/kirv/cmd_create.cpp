// kirv create: packs files and folders into a new archive. The archive is written
// under a temporary name beside its final one and renamed into place only when it is
// complete, so a failure leaves no partial archive (and keeps an older one).
#include <optional>
#include <vector>

#include "codec/archive_writer.h"
#include "runtime/ascii.h"
#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/gather.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/streams.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

// Removes the temporary file on every way out, unless it became the archive.
class TTemporaryFile {
public:
    explicit TTemporaryFile(runtime::IFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile() {
        if (!kept_) fs_.EraseFile(path_);
    }
    const std::string& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    runtime::IFileSystem& fs_;
    std::string path_;
    bool kept_ = false;
};

std::string TemporaryNameFor(runtime::IFileSystem& fs, const std::string& archive) {
    const std::string stem = archive + ".kirv" + std::to_string(platform::ProcessId());
    std::string name = stem + ".tmp";
    for (int n = 1; fs.FileExists(name) || fs.DirectoryExists(name); ++n) name = stem + "-" + std::to_string(n) + ".tmp";
    return name;
}

}  // namespace

std::uint8_t MethodNumber(const std::string& name) {
    if (runtime::SameTextAscii(name, "rle")) return codec::kMethodRle;
    if (runtime::SameTextAscii(name, "lzh")) return codec::kMethodLzh;
    return codec::kMethodStored;
}

int RunCreate(const TCreateOptions& options, TConsole& console) {
    std::vector<TInputFile> files = GatherInputs(options.folder, options.paths, console);
    // Every name that would be lost on Windows is said before anything is written.
    const std::vector<std::string> problems = NameProblems(files);
    for (const std::string& problem : problems) console.Error(problem);
    if (!problems.empty()) return 1;
    CheckLimits(files);
    OrderForTheWalk(files);
    CheckArchiveSize(files, MethodNumber(options.method));

    runtime::IFileSystem& fs = runtime::PlatformFileSystem();
    // "-": the archive is made in memory and written to standard output once complete.
    const bool toStandardOutput = options.archive == "-";
    console.ListOnStandardError(toStandardOutput);
    if (!toStandardOutput && !options.force && (fs.FileExists(options.archive) || fs.DirectoryExists(options.archive)))
        throw EArchiveExists(options.archive);
    codec::TArchiveCodec codec(fs, runtime::PlatformResources());
    codec.Key = options.key;
    codec.BestPacking = options.best;
    codec.ExactPacking = options.exact;
    codec.OnShowProgress = codec::TShowProgressEvent::Of<&TConsole::ItemPercent>(&console);

    std::optional<TTemporaryFile> temporary;
    std::optional<platform::TRemovedOnInterrupt> removedOnInterrupt;
    std::unique_ptr<runtime::TStream> out;
    if (toStandardOutput) {
        out = std::make_unique<runtime::TMemoryStream>();
    } else {
        temporary.emplace(fs, TemporaryNameFor(fs, options.archive));
        removedOnInterrupt.emplace(platform::NativePath(temporary->Path()));
        out = fs.CreateFileStream(temporary->Path());
        if (!out) throw runtime::EFCreateError(options.archive);
    }

    std::int64_t total = 0;
    for (const TInputFile& f : files) total += f.size;
    console.BeginJob(total);
    {
        codec::TArchiveWriter writer(*out, codec, MethodNumber(options.method));
        for (const TInputFile& f : files) {
            console.BeginItem(f.size, platform::NativeName(f.name));
            std::unique_ptr<runtime::TFileStream> in =
                fs.OpenFileStream(f.path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite);
            if (!in) throw ECannotOpen(f.path, OpenFailureReason(fs, f.path));
            TCountingReader counted(*in);
            codec::TArchiveEntrySource source;
            source.name = f.name;
            source.dosDateTime = f.dosDateTime;
            source.attributes = f.attributes;
            source.data = &counted;
            source.size = static_cast<std::int32_t>(f.size);
            try {
                writer.Add(source);
            } catch (const runtime::Exception& e) {
                console.Error(platform::NativeName(f.name), e.Message());
                return 1;
            }
            // A file that shrank after it was measured would leave a wrong size in its entry.
            if (counted.Count() != f.size) throw EFileChanged(f.name);
            console.Listed(platform::NativeName(f.name));
            // Stream positions are 32-bit: an archive that reaches the limit cannot be addressed.
            if (out->Position() >= INT32_MAX) throw EArchiveTooLarge();
        }
        writer.Finish();
    }
    console.EndJob();
    if (toStandardOutput) {
        const std::vector<std::uint8_t>& bytes = static_cast<runtime::TMemoryStream&>(*out).Bytes();
        const std::unique_ptr<TStdioStream> stdoutStream = TStdioStream::OpenOutput(options.archive);
        stdoutStream->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return 0;
    }
    out.reset();
    if (!platform::RenameOver(temporary->Path(), options.archive)) throw runtime::EFCreateError(options.archive);
    temporary->Keep();
    return 0;
}

}  // namespace kirv
