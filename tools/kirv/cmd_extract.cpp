// kirv extract: writes entries as files under a target folder, reading the archive
// with the codec's entry reader. Entry names are outside input: one that would land
// outside the target folder, that Windows cannot hold as a file name, or that repeats
// an earlier entry's name is not written. Each entry is written under a temporary name
// in its folder and renamed over its own name only once it has checked out, so a
// failing entry (bad data, a full disk, a file that cannot be replaced) never leaves a
// half-written file under a good name, and the file it would replace stays as it was.
// A failing entry does not stop the others. The entries are those of the catalogue,
// each read from its own data position: where a method stops reading never decides
// where the next entry is, so the name checked is always the name written. Nothing is
// written through a link below the target folder, and no link there is replaced.
#include <deque>
#include <functional>
#include <optional>
#include <set>

#include "codec/errors.h"
#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/jobs.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/streams.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

std::string WithBackslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

void Report(TConsole& console, const std::vector<TProblem>& problems, int& status) {
    for (const TProblem& p : problems) {
        if (p.subject.empty()) console.Error(p.message);
        else console.Error(p.subject, p.message);
        status = 1;
    }
}

// Creates an entry's file while it is written: in the folder of its final path, under a
// short name (a long final name must not make it too long) that is free. The file is
// created exclusively: a name that something took meanwhile, a planted link included,
// is passed over, never opened. `name` is set once the file is there.
std::unique_ptr<runtime::TFileStream> CreateTemporaryBeside(runtime::IFileSystem& fs, const std::string& final,
                                                            std::uint32_t processId, unsigned& counter,
                                                            std::string& name) {
    const std::string stem = codec::ExtractFilePath(final) + "kirv" + std::to_string(processId) + "-";
    for (;;) {
        const std::string candidate = stem + std::to_string(++counter) + ".tmp";
        if (std::unique_ptr<runtime::TFileStream> file = fs.CreateNewFileStream(candidate)) {
            name = candidate;
            return file;
        }
        // Taken by a file, a folder or a link (the creation fails for each, not on every
        // system with the same error): passed over. (Looked at only then: the free name
        // costs no more than its creation.)
        if (fs.LastError() == runtime::kErrorFileExists || fs.IsLink(candidate) || fs.FileExists(candidate) ||
            fs.DirectoryExists(candidate))
            continue;
        throw runtime::EFCreateError(final);
    }
}

// Checks the folders of an entry's path below the target folder, and its own name, for
// links: a symbolic link or junction there would lead the file elsewhere (or be replaced
// by it), so one is refused by name. The target folder itself may be a link: the user
// chose it. Without `make` the walk ends at the first folder that does not exist yet;
// with it, that folder and the ones below are made (and what kirv makes is no link).
// True when every folder of the path was there.
bool ClearPath(runtime::IFileSystem& fs, const std::string& folder, const std::string& final, bool make) {
    for (std::size_t i = folder.size(); i < final.size(); ++i) {
        // A doubled separator adds no folder of its own.
        if (final[i] != '\\' || final[i - 1] == '\\') continue;
        const std::string part = final.substr(0, i);
        if (fs.IsLink(part)) throw ELinkInTheWay(part);
        if (fs.DirectoryExists(part)) continue;
        if (!make) return false;
        if (!fs.MakeDir(part)) throw runtime::EInOutError(fs.LastError());
    }
    if (fs.IsLink(final)) throw ELinkInTheWay(final);
    return true;
}

// Removes an entry's temporary file, whatever attributes the codec gave it.
void Discard(runtime::IFileSystem& fs, const std::string& temporary) {
    if (!fs.FileExists(temporary)) return;
    fs.ChangeAttributes(temporary, runtime::kAttrNormal);
    fs.EraseFile(temporary);
}

// Puts a finished file in place over whatever file has its name. A read-only file
// there is replaced like any other (the entry brings its own attributes); when the
// replacement fails, it keeps its attributes.
bool PutInPlace(runtime::IFileSystem& fs, const TExtractTarget& target, const std::string& temporary,
                const std::string& final) {
    const std::int64_t existing = fs.ReadAttributes(final);
    const bool readOnly = existing >= 0 && (existing & runtime::kAttrDirectory) == 0 && (existing & runtime::kAttrReadOnly) != 0;
    if (readOnly) fs.ChangeAttributes(final, static_cast<std::uint32_t>(existing) & ~runtime::kAttrReadOnly);
    const bool replaced = target.replace ? target.replace(temporary, final)
                                         : (!fs.FileExists(final) || fs.EraseFile(final)) && fs.MoveFileTo(temporary, final);
    if (!replaced && readOnly) fs.ChangeAttributes(final, static_cast<std::uint32_t>(existing));
    return replaced;
}

// Why an entry is not extracted before anything is written for it, or empty.
std::string Refusal(const codec::TArchiveEntry& e, std::int32_t key, std::set<std::string>& identities) {
    if (const char* outside = UnsafeNameReason(e.name))
        return std::string("not extracted, it would land outside the target folder: ") + outside;
    if (const char* unwritable = UnwritableNameReason(e.name)) return std::string("not extracted: ") + unwritable;
    if (const char* unexpandable = UnexpandableReason(e.header)) return std::string("not extracted: ") + unexpandable;
    if (!identities.insert(FileIdentity(e.name)).second) return "not extracted: an earlier entry has the same name";
    if (e.Locked() && key == 0) return codec::EInvalidKey().Message();
    return {};
}

// Writes one entry to a temporary file beside its final path and puts it in place once
// it has checked out; raises on every failure, with the final path in the messages
// that name a file. The temporary file never outlives the call.
// `write` puts the entry's bytes into the file (expanding them, or writing those a
// worker expanded) and raises what expanding them raised.
void ExtractEntry(codec::TArchiveCodec& codec, const codec::TArchiveEntry& e, const TExtractTarget& target,
                  const std::string& folder, const std::string& final, unsigned& counter,
                  const std::function<void(runtime::TFileStream& file)>& write) {
    runtime::IFileSystem& fs = target.fs;
    const bool cleared = ClearPath(fs, folder, final, false);
    // The file it replaces stays until the new one is complete: its room does not count.
    if (codec.FreeSpaceFor(codec::ExtractFilePath(final)) < e.header.ExpandedSize)
        throw codec::EInsufficientDiskSpace(final);
    codec.ForceDirs(folder);
    // A path whose every folder was there has been looked at whole.
    if (!cleared) ClearPath(fs, folder, final, true);
    std::string temporary;  // empty until the file is there
    std::optional<platform::TRemovedOnInterrupt> removedOnInterrupt;  // until it is renamed or discarded
    struct TDiscard {
        runtime::IFileSystem& fs;
        const std::string& path;
        bool armed = true;
        ~TDiscard() {
            if (armed && !path.empty()) Discard(fs, path);
        }
    } discard{fs, temporary};
    {
        // Closed before it is discarded.
        std::unique_ptr<runtime::TFileStream> file =
            CreateTemporaryBeside(fs, final, target.processId, counter, temporary);
        if (target.platformFiles) removedOnInterrupt.emplace(platform::NativePath(temporary));
        write(*file);
        file->SetDosDateTime(e.header.DateTime);
    }
    fs.ChangeAttributes(temporary, e.FileAttributes());
    if (!PutInPlace(fs, target, temporary, final)) throw ECannotReplace();
    discard.armed = false;
}

// Expands one entry on a worker into memory, checked as on this thread.
class TExpandJob : public TJob {
public:
    TExpandJob(const std::vector<TEntryReading>& readings, const codec::TArchiveEntry& entry)
        : readings_(readings), entry_(entry) {}
    const TProgressLog& Progress() const { return progress_; }
    const TRecordingStream& Bytes() const { return bytes_; }

private:
    void Work(unsigned worker) override {
        const TEntryReading& reading = readings_[worker];
        reading.codec->OnShowProgress = codec::TShowProgressEvent::Of<&TProgressLog::Percent>(&progress_);
        TSummingStream summed(&bytes_);
        ExpandChecked(*reading.reader, entry_, summed, reading.codec->Key);
    }

    const std::vector<TEntryReading>& readings_;
    const codec::TArchiveEntry& entry_;
    TProgressLog progress_;
    TRecordingStream bytes_;
};

}  // namespace

int RunExtract(const TExtractOptions& options, TConsole& console) {
    platform::PrepareExtraction(options.folder);
    TExtractTarget target{runtime::PlatformFileSystem(), platform::ProcessId(),
                          [](const std::string& from, const std::string& to) {
                              return platform::RenameOver(platform::NativePath(from), platform::NativePath(to));
                          },
                          true};
    return RunExtract(options, console, target);
}

int RunExtract(const TExtractOptions& options, TConsole& console, const TExtractTarget& target) {
    codec::TArchiveCodec codec(target.fs, runtime::PlatformResources());
    codec.Key = options.key;
    codec.MakeDirectories = true;
    codec.OnShowProgress = codec::TShowProgressEvent::Of<&TConsole::ItemPercent>(&console);
    std::string folder = WithBackslashes(options.folder.empty() ? std::string(".") : options.folder);
    if (folder.back() != '\\') folder += '\\';

    TOpenedArchive archive = OpenArchive(codec, options.archive);
    int status = 0;
    Report(console, StructureProblems(archive), status);

    // Names and patterns given on the command line are the platform's; the archive holds
    // its own. One that selects nothing is an error that names it.
    std::vector<std::string> patterns;
    for (const std::string& given : options.names) {
        std::string name;
        patterns.push_back(platform::ArchiveName(given, name) ? name : given);
        bool found = false;
        for (const codec::TArchiveEntry& e : archive.entries) found = found || NameMatches(patterns.back(), e.name);
        if (!found) {
            console.Error(given, "not in the archive (no entry matches)");
            status = 1;
        }
    }
    const auto selected = [&](const codec::TArchiveEntry& e) {
        if (patterns.empty()) return true;
        for (const std::string& pattern : patterns)
            if (NameMatches(pattern, e.name)) return true;
        return false;
    };
    std::int64_t total = 0;
    for (const codec::TArchiveEntry& e : archive.entries)
        if (selected(e)) total += std::max(e.header.CompressedSize, 0);

    // Entries of at most kInMemory bytes are expanded on worker threads into memory, at
    // most two per thread and kInFlight bytes at once; the files are written, and larger
    // entries expanded straight into theirs, on this thread in archive order.
    constexpr std::int32_t kInMemory = 8 << 20;
    constexpr std::int64_t kInFlight = 64 << 20;
    const unsigned threads = options.jobs > 1 ? std::min(options.jobs, kMostJobs) : 0;
    std::vector<std::unique_ptr<TArchiveView>> views;
    const std::vector<TEntryReading> readings = ReadingsFor(archive, codec, threads, views);

    // An entry's turn: what was decided when it was reached, and its job if it has one.
    struct TTurn {
        const codec::TArchiveEntry* entry = nullptr;
        std::string refusal;  // the error to report, or empty
        bool kept = false;    // -k: an existing file stays, nothing is said
        std::string final;
        std::unique_ptr<TExpandJob> job;  // null: expanded on this thread
    };
    std::deque<TTurn> turns;
    std::int64_t inFlight = 0;
    std::set<std::string> identities;  // of the names extracted so far
    unsigned counter = 0;
    TJobQueue queue(threads);
    const auto takeTurn = [&] {
        TTurn turn = std::move(turns.front());
        turns.pop_front();
        const codec::TArchiveEntry& e = *turn.entry;
        if (turn.job) inFlight -= e.header.ExpandedSize;
        if (turn.kept) return;
        if (!turn.refusal.empty()) {
            console.Error(platform::NativeName(e.name), turn.refusal);
            status = 1;
            return;
        }
        console.BeginItem(std::max(e.header.CompressedSize, 0), platform::NativeName(e.name));
        try {
            if (turn.job) {
                queue.Wait(*turn.job);
                const TExpandJob& job = *turn.job;
                ExtractEntry(codec, e, target, folder, turn.final, counter, [&](runtime::TFileStream& file) {
                    job.Progress().Replay(console);
                    job.Bytes().WriteTo(file);
                    if (job.Error()) std::rethrow_exception(job.Error());
                });
            } else {
                ExtractEntry(codec, e, target, folder, turn.final, counter, [&](runtime::TFileStream& file) {
                    TSummingStream summed(&file);
                    ExpandChecked(*archive.reader, e, summed, codec.Key);
                });
            }
            console.Listed(platform::NativeName(e.name));
        } catch (const runtime::Exception& ex) {
            console.Error(platform::NativeName(e.name), ex.Message());
            status = 1;
        }
    };
    console.BeginJob(total);
    bool walkEnded = false;
    for (const codec::TArchiveEntry& e : archive.entries) {
        // The setup's walk ends at the first entry that is not empty once the sizes of the
        // entries before reach the header's total (empty ones after it are still made): a
        // total that is too small leaves listed entries behind.
        walkEnded = walkEnded || e.EndsWalk(archive.Header());
        if (!selected(e)) continue;
        TTurn turn;
        turn.entry = &e;
        turn.refusal = walkEnded ? "not extracted: the archive's total size was reached before it"
                                 : Refusal(e, codec.Key, identities);
        if (turn.refusal.empty()) {
            // A '/' separates folders as much as '\' does.
            turn.final = folder + WithBackslashes(platform::NativeName(e.name));
            // (A link at the name is refused as a link when the entry is written.) No entry
            // before this one writes a file of its name: the names are told apart above.
            if (options.existing != TExisting::Replace && target.fs.FileExists(turn.final) &&
                !target.fs.IsLink(turn.final)) {
                if (options.existing == TExisting::Keep) turn.kept = true;
                else turn.refusal = "not extracted: a file of that name exists (-f replaces it, -k keeps it)";
            }
        }
        const bool parallel = threads > 0 && turn.refusal.empty() && !turn.kept && e.header.ExpandedSize <= kInMemory;
        while (!turns.empty() &&
               (turns.size() >= 2 * threads || (parallel && inFlight + e.header.ExpandedSize > kInFlight)))
            takeTurn();
        if (parallel) {
            turn.job = std::make_unique<TExpandJob>(readings, e);
            inFlight += e.header.ExpandedSize;
            queue.Start(*turn.job);
        }
        turns.push_back(std::move(turn));
        if (threads == 0) takeTurn();
    }
    while (!turns.empty()) takeTurn();
    console.EndJob();
    return status;
}

}  // namespace kirv
