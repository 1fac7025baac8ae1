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
#include <atomic>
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
                                                            std::uint32_t processId, std::atomic<unsigned>& counter,
                                                            std::string& name) {
    const std::string stem = codec::ExtractFilePath(final) + "kirv" + std::to_string(processId) + "-";
    for (;;) {
        const std::string candidate = stem + std::to_string(++counter) + ".tmp";  // (threads share the counter)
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

// An entry's file while it is written under a temporary name beside its final path:
// from its creation until it is put in place, and removed on every other way out.
class TEntryFile {
public:
    explicit TEntryFile(runtime::IFileSystem& fs) : fs_(&fs) {}
    TEntryFile(const TEntryFile&) = delete;
    TEntryFile& operator=(const TEntryFile&) = delete;
    ~TEntryFile() { Drop(); }

    // Creates the file with the calling thread's `fs`.
    void Create(runtime::IFileSystem& fs, const TExtractTarget& target, const std::string& final,
                std::atomic<unsigned>& counter) {
        fs_ = &fs;
        file_ = CreateTemporaryBeside(fs, final, target.processId, counter, temporary_);
        if (target.platformFiles) removedOnInterrupt_.emplace(platform::NativePath(temporary_));
    }
    // `write` puts the entry's bytes into the file (expanding them, or writing those a
    // worker expanded) and raises what expanding them raised. Then the file gets the
    // entry's time and attributes and is put in place; raises on every failure, the file
    // removed. `fs` is the calling thread's.
    void Finish(runtime::IFileSystem& fs, const TExtractTarget& target, const codec::TArchiveEntry& e,
                const std::string& final, const std::function<void(runtime::TFileStream& file)>& write) {
        fs_ = &fs;
        try {
            write(*file_);
            file_->SetDosDateTime(e.header.DateTime);
            file_.reset();  // closed before it is renamed or discarded
            fs.ChangeAttributes(temporary_, e.FileAttributes());
            if (!PutInPlace(fs, target, temporary_, final)) throw ECannotReplace();
            temporary_.clear();
        } catch (...) {
            Drop();
            throw;
        }
        removedOnInterrupt_.reset();
    }

private:
    void Drop() {
        file_.reset();
        if (!temporary_.empty()) Discard(*fs_, temporary_);
        temporary_.clear();
        removedOnInterrupt_.reset();
    }

    runtime::IFileSystem* fs_;
    std::string temporary_;  // empty until the file is there, and once it is in place
    std::unique_ptr<runtime::TFileStream> file_;
    std::optional<platform::TRemovedOnInterrupt> removedOnInterrupt_;
};

// What comes before an entry's file is created: its path checked for links, the room on
// the disk (less `pending`, the bytes that entries before it still have to write) and
// its folders made. Raises on every failure, with the final path in the messages that
// name a file.
void BeginEntry(codec::TArchiveCodec& codec, const codec::TArchiveEntry& e, const TExtractTarget& target,
                const std::string& folder, const std::string& final, std::int64_t pending) {
    runtime::IFileSystem& fs = target.fs;
    const bool cleared = ClearPath(fs, folder, final, false);
    // The file it replaces stays until the new one is complete: its room does not count.
    if (codec.FreeSpaceFor(codec::ExtractFilePath(final)) - pending < e.header.ExpandedSize)
        throw codec::EInsufficientDiskSpace(final);
    codec.ForceDirs(folder);
    // A path whose every folder was there has been looked at whole.
    if (!cleared) ClearPath(fs, folder, final, true);
}

// Writes one entry to a temporary file beside its final path and puts it in place once
// it has checked out; raises on every failure. The temporary file never outlives the call.
void ExtractEntry(codec::TArchiveCodec& codec, const codec::TArchiveEntry& e, const TExtractTarget& target,
                  const std::string& folder, const std::string& final, std::atomic<unsigned>& counter,
                  const std::function<void(runtime::TFileStream& file)>& write) {
    BeginEntry(codec, e, target, folder, final, 0);
    TEntryFile file(target.fs);
    file.Create(target.fs, target, final, counter);
    file.Finish(target.fs, target, e, final, write);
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
        reading.reader->SetProgress(codec::TShowProgressEvent::Of<&TProgressLog::Percent>(&progress_));
        TSummingStream summed(&bytes_);
        ExpandChecked(*reading.reader, entry_, summed, reading.reader->Expansion().key);
    }

    const std::vector<TEntryReading>& readings_;
    const codec::TArchiveEntry& entry_;
    TProgressLog progress_;
    TRecordingStream bytes_;
};

// Writes what a worker expanded into the entry's file and puts it in place, with the
// calling thread's `fs`.
void FinishFromMemory(TEntryFile& file, runtime::IFileSystem& fs, const TExtractTarget& target,
                      const codec::TArchiveEntry& e, const std::string& final, const TExpandJob& expanded) {
    file.Finish(fs, target, e, final, [&](runtime::TFileStream& stream) {
        expanded.Bytes().WriteTo(stream);
        if (expanded.Error()) std::rethrow_exception(expanded.Error());
    });
}

// FinishFromMemory on a worker, with the worker's own file system object.
class TFinishJob : public TJob {
public:
    TFinishJob(const std::vector<std::unique_ptr<runtime::IFileSystem>>& files, const TExtractTarget& target,
               const codec::TArchiveEntry& entry, const std::string& final, std::unique_ptr<TEntryFile> file,
               const TExpandJob& expanded)
        : files_(files), target_(target), entry_(entry), final_(final), file_(std::move(file)), expanded_(expanded) {}
    // The file is written (or failed): its bytes are on the disk.
    bool Finished() const { return finished_.load(); }

private:
    void Work(unsigned worker) override {
        struct TMark {
            std::atomic<bool>& finished;
            ~TMark() { finished.store(true); }
        } mark{finished_};
        FinishFromMemory(*file_, *files_[worker], target_, entry_, final_, expanded_);
    }

    const std::vector<std::unique_ptr<runtime::IFileSystem>>& files_;
    const TExtractTarget& target_;
    const codec::TArchiveEntry& entry_;
    const std::string final_;
    std::unique_ptr<TEntryFile> file_;
    const TExpandJob& expanded_;
    std::atomic<bool> finished_{false};
};

}  // namespace

int RunExtract(const TExtractOptions& options, TConsole& console) {
    platform::PrepareExtraction(options.folder);
    TExtractTarget target{runtime::PlatformFileSystem(), platform::ProcessId(),
                          [](const std::string& from, const std::string& to) {
                              return platform::RenameOver(platform::NativePath(from), platform::NativePath(to));
                          },
                          true, [] { return runtime::NewPlatformFileSystem(); }};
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

    // With -j, an entry of at most kInMemory bytes takes three steps: a worker expands it
    // into memory; this thread checks its path, makes its folders and creates its file in
    // archive order; a worker writes the file and puts it in place (with a file system
    // object of its own). Its report waits until every entry before it is reported. At
    // most two entries per thread are on their way, and kInFlight bytes of expanded data.
    // A larger entry waits until every entry before it is reported and is then expanded
    // straight into its file, as with -j 1.
    constexpr std::int32_t kInMemory = 8 << 20;
    constexpr std::int64_t kInFlight = 64 << 20;
    const unsigned threads = options.jobs > 1 ? std::min(options.jobs, kMostJobs) : 0;
    std::vector<std::unique_ptr<TArchiveView>> views;
    const std::vector<TEntryReading> readings = ReadingsFor(archive, codec.FileSystem(), threads, views);
    std::vector<std::unique_ptr<runtime::IFileSystem>> workerFiles;
    if (target.workerFileSystem)
        for (unsigned i = 0; i < threads; ++i) workerFiles.push_back(target.workerFileSystem());

    // An entry's turn: what was decided when it was reached, and its jobs.
    struct TTurn {
        const codec::TArchiveEntry* entry = nullptr;
        std::string refusal;  // the error to report, or empty
        bool kept = false;    // -k: an existing file stays, nothing is said
        std::string final;
        std::string identity;                   // of the name, while its file is on its way
        std::unique_ptr<TExpandJob> expand;     // null: expanded on this thread in its turn
        std::exception_ptr beginError;          // raised by BeginEntry
        std::unique_ptr<TFinishJob> finish;     // null: finished on this thread
        std::exception_ptr finishError;         // raised finishing it on this thread
    };
    std::deque<TTurn> waiting;   // reached, not yet begun
    std::deque<TTurn> begun;     // begun, not yet reported
    std::multiset<std::string> onTheWay;  // identities of the begun entries written by workers
    std::int64_t inFlight = 0;   // bytes expanded into memory, not yet reported
    std::set<std::string> identities;  // of the names extracted so far
    std::atomic<unsigned> counter = 0;  // of the temporary names
    TJobQueue queue(threads);
    const auto fail = [&](const codec::TArchiveEntry& e, const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const runtime::Exception& ex) {
            console.Error(platform::NativeName(e.name), ex.Message());
            status = 1;
        }
    };
    // Reports the first begun entry.
    const auto reportFirst = [&] {
        TTurn turn = std::move(begun.front());
        begun.pop_front();
        const codec::TArchiveEntry& e = *turn.entry;
        if (turn.expand) inFlight -= e.header.ExpandedSize;
        if (turn.finish) onTheWay.erase(onTheWay.find(turn.identity));
        if (turn.kept) return;
        if (!turn.refusal.empty()) {
            console.Error(platform::NativeName(e.name), turn.refusal);
            status = 1;
            return;
        }
        console.BeginItem(std::max(e.header.CompressedSize, 0), platform::NativeName(e.name));
        if (turn.beginError) return fail(e, turn.beginError);
        turn.expand->Progress().Replay(console);
        if (turn.finish) queue.Wait(*turn.finish);
        const std::exception_ptr error = turn.finish ? turn.finish->Error() : turn.finishError;
        if (error) return fail(e, error);
        console.Listed(platform::NativeName(e.name));
    };
    // Begins the first entry reached.
    const auto beginFirst = [&] {
        TTurn turn = std::move(waiting.front());
        waiting.pop_front();
        const codec::TArchiveEntry& e = *turn.entry;
        if (!turn.refusal.empty() || turn.kept) {
            begun.push_back(std::move(turn));
            return;
        }
        if (!turn.expand) {
            while (!begun.empty()) reportFirst();
            console.BeginItem(std::max(e.header.CompressedSize, 0), platform::NativeName(e.name));
            try {
                ExtractEntry(codec, e, target, folder, turn.final, counter, [&](runtime::TFileStream& file) {
                    TSummingStream summed(&file);
                    ExpandChecked(*archive.reader, e, summed, codec.Key);
                });
                console.Listed(platform::NativeName(e.name));
            } catch (const runtime::Exception& ex) {
                console.Error(platform::NativeName(e.name), ex.Message());
                status = 1;
            }
            return;
        }
        // An entry whose path goes through the name of one still on its way waits for it:
        // its folders are then made (or refused) as with -j 1.
        turn.identity = FileIdentity(e.name);
        for (std::size_t at = turn.identity.find('\\'); at != std::string::npos && !begun.empty();
             at = turn.identity.find('\\', at + 1))
            if (onTheWay.count(turn.identity.substr(0, at)) != 0)
                while (!begun.empty()) reportFirst();
        std::int64_t pending = 0;
        for (const TTurn& earlier : begun)
            if (earlier.finish && !earlier.finish->Finished()) pending += earlier.entry->header.ExpandedSize;
        queue.Wait(*turn.expand);
        auto file = std::make_unique<TEntryFile>(target.fs);
        try {
            BeginEntry(codec, e, target, folder, turn.final, pending);
            // Created here: files created in one folder by several threads at once wait for
            // each other (the folder's lock) more than they gain.
            file->Create(target.fs, target, turn.final, counter);
        } catch (const runtime::Exception&) {
            turn.beginError = std::current_exception();
        }
        if (!turn.beginError) {
            if (workerFiles.empty()) {
                try {
                    FinishFromMemory(*file, target.fs, target, e, turn.final, *turn.expand);
                } catch (const runtime::Exception&) {
                    turn.finishError = std::current_exception();
                }
            } else {
                turn.finish = std::make_unique<TFinishJob>(workerFiles, target, e, turn.final, std::move(file),
                                                           *turn.expand);
                onTheWay.insert(turn.identity);
                queue.Start(*turn.finish);
            }
        }
        begun.push_back(std::move(turn));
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
        // Room for it: the first entry reached is begun, or else the first begun one reported.
        const auto room = [&] {
            if (waiting.size() + begun.size() >= 2 * threads) return false;
            return !parallel || inFlight + e.header.ExpandedSize <= kInFlight;
        };
        while (!(waiting.empty() && begun.empty()) && !room()) {
            if (!waiting.empty() && (begun.size() < threads || begun.empty())) beginFirst();
            else reportFirst();
        }
        if (parallel) {
            turn.expand = std::make_unique<TExpandJob>(readings, e);
            inFlight += e.header.ExpandedSize;
            queue.Start(*turn.expand);
        }
        waiting.push_back(std::move(turn));
        if (threads == 0) {
            beginFirst();
            while (!begun.empty()) reportFirst();
        }
    }
    while (!waiting.empty()) beginFirst();
    while (!begun.empty()) reportFirst();
    console.EndJob();
    return status;
}

}  // namespace kirv
