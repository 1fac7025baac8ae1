// kirv extract: writes entries as files under a target folder, reading the archive
// with the codec's entry reader. Entry names are outside input: one that would land
// outside the target folder, that Windows cannot hold as a file name, or that repeats
// an earlier entry's name is not written. Each file is put in place as placement.h
// tells; a failing entry does not stop the others. The entries are those of the
// catalogue, each read from its own data position: where a method stops reading never
// decides where the next entry is, so the name checked is always the name written.
#include <atomic>
#include <set>

#include "codec/errors.h"
#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/jobs.h"
#include "tools/kirv/placement.h"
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
void FinishFromMemory(TEntryFile& file, runtime::IFileSystem& fs, const codec::TArchiveEntry& e,
                      const TExpandJob& expanded) {
    file.Finish(fs, e, [&](runtime::TFileStream& stream) {
        expanded.Bytes().WriteTo(stream);
        if (expanded.Error()) std::rethrow_exception(expanded.Error());
    });
}

// FinishFromMemory on a worker, with the worker's own file system object.
class TFinishJob : public TJob {
public:
    TFinishJob(const std::vector<std::unique_ptr<runtime::IFileSystem>>& files, const codec::TArchiveEntry& entry,
               std::unique_ptr<TEntryFile> file, const TExpandJob& expanded)
        : files_(files), entry_(entry), file_(std::move(file)), expanded_(expanded) {}
    // The file is written (or failed): its bytes are on the disk.
    bool Finished() const { return finished_.load(); }

private:
    void Work(unsigned worker) override {
        struct TMark {
            std::atomic<bool>& finished;
            ~TMark() { finished.store(true); }
        } mark{finished_};
        FinishFromMemory(*file_, *files_[worker], entry_, expanded_);
    }

    const std::vector<std::unique_ptr<runtime::IFileSystem>>& files_;
    const codec::TArchiveEntry& entry_;
    std::unique_ptr<TEntryFile> file_;
    const TExpandJob& expanded_;
    std::atomic<bool> finished_{false};
};

}  // namespace

int RunExtract(const TExtractOptions& options, TConsole& console) {
    platform::PrepareExtraction(options.folder);
    TExtractTarget target{runtime::PlatformFileSystem(), platform::ProcessId(), true,
                          [] { return runtime::NewPlatformFileSystem(); }};
    return RunExtract(options, console, target);
}

int RunExtract(const TExtractOptions& options, TConsole& console, const TExtractTarget& target) {
    codec::TArchiveCodec codec(target.fs, runtime::PlatformResources());
    codec.Key = options.key;
    codec.MakeDirectories = true;
    codec.OnShowProgress = codec::TShowProgressEvent::Of<&TConsole::ItemPercent>(&console);
    std::string folder = WithBackslashes(options.folder.empty() ? std::string(".") : options.folder);
    if (folder.back() != '\\') folder += '\\';
    // A file where the target folder (or a folder on its way) would be is said once, not
    // for every entry.
    for (std::size_t at = folder.find('\\', 1); at != std::string::npos; at = folder.find('\\', at + 1)) {
        const std::string above = folder.substr(0, at);
        if (target.fs.FileExists(above) && !target.fs.DirectoryExists(above)) throw ENotAFolder(platform::NativePath(above));
    }

    TOpenedArchive archive = OpenArchive(codec, options.archive);
    int status = 0;
    Report(console, StructureProblems(archive), status);

    // A pattern that selects nothing is an error that names it.
    const TSelection selection(options.names, archive.entries, console);
    if (selection.Unmatched()) status = 1;
    const auto selected = [&](const codec::TArchiveEntry& e) { return selection.Selects(e); };
    std::int64_t total = 0;
    for (const codec::TArchiveEntry& e : archive.entries)
        if (selected(e)) total += std::max(e.header.CompressedSize, 0);

    // With -j, an entry of at most kInMemory bytes takes three steps: a worker expands it
    // into memory; this thread checks its path, makes its folders and creates its file in
    // archive order (its begin step); a worker writes the file and puts it in place (with
    // a file system object of its own). Its report waits until every entry before it is
    // reported. A larger entry waits until every entry before it is reported and is then
    // expanded straight into its file, as with -j 1.
    const unsigned threads = WorkerThreads(options.jobs);
    std::vector<std::unique_ptr<TArchiveView>> views;
    const std::vector<TEntryReading> readings = ReadingsFor(archive, codec.FileSystem(), threads, views);
    std::vector<std::unique_ptr<runtime::IFileSystem>> workerFiles;
    if (target.workerFileSystem)
        for (unsigned i = 0; i < threads; ++i) workerFiles.push_back(target.workerFileSystem());
    TPlacement placement(target, folder);

    // An entry's turn: what was decided when it was reached, and its jobs.
    struct TTurn {
        const codec::TArchiveEntry* entry = nullptr;
        std::string refusal;  // the error to report, or empty
        bool kept = false;    // -k: an existing file stays, nothing is said
        std::string final;
        std::string identity;                   // of the name, while its file is on its way
        std::unique_ptr<TExpandJob> expand;     // null: expanded on this thread in its turn
        std::exception_ptr beginError;          // raised by TPlacement::Begin or Create
        std::unique_ptr<TFinishJob> finish;     // null: finished on this thread
        std::exception_ptr finishError;         // raised finishing it on this thread
    };
    std::multiset<std::string> onTheWay;  // identities of the begun entries written by workers
    std::set<std::string> identities;  // of the names extracted so far
    const auto fail = [&](const codec::TArchiveEntry& e, const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const runtime::Exception& ex) {
            console.Error(platform::NativeName(e.name), ex.Message());
            status = 1;
        }
    };
    TOrderedWork<TTurn> work(threads);
    // Reports a begun entry.
    const auto report = [&](TTurn& turn) {
        const codec::TArchiveEntry& e = *turn.entry;
        if (turn.finish) onTheWay.erase(onTheWay.find(turn.identity));
        if (turn.kept) return true;
        if (!turn.refusal.empty()) {
            console.Error(platform::NativeName(e.name), turn.refusal);
            status = 1;
            return true;
        }
        console.BeginItem(std::max(e.header.CompressedSize, 0), platform::NativeName(e.name));
        if (turn.beginError) {
            fail(e, turn.beginError);
            return true;
        }
        turn.expand->Progress().Replay(console);
        if (turn.finish) work.Wait(*turn.finish);
        const std::exception_ptr error = turn.finish ? turn.finish->Error() : turn.finishError;
        if (error) fail(e, error);
        else console.Listed(platform::NativeName(e.name));
        return true;
    };
    // Begins an entry reached; false when it was extracted (and reported) here.
    const auto begin = [&](TTurn& turn) {
        const codec::TArchiveEntry& e = *turn.entry;
        if (!turn.refusal.empty() || turn.kept) return true;
        if (!turn.expand) {
            work.TakeUpBegun();
            console.BeginItem(std::max(e.header.CompressedSize, 0), platform::NativeName(e.name));
            try {
                placement.Extract(e, turn.final, [&](runtime::TFileStream& file) {
                    TSummingStream summed(&file);
                    ExpandChecked(*archive.reader, e, summed, codec.Key);
                });
                console.Listed(platform::NativeName(e.name));
            } catch (const runtime::Exception& ex) {
                console.Error(platform::NativeName(e.name), ex.Message());
                status = 1;
            }
            return false;
        }
        // An entry whose path goes through the name of one still on its way waits for it:
        // its folders are then made (or refused) as with -j 1.
        turn.identity = FileIdentity(e.name);
        for (std::size_t at = turn.identity.find('\\'); at != std::string::npos && work.AnyBegun();
             at = turn.identity.find('\\', at + 1))
            if (onTheWay.count(turn.identity.substr(0, at)) != 0) work.TakeUpBegun();
        std::int64_t pending = 0;
        work.EachBegun([&](const TTurn& earlier) {
            if (earlier.finish && !earlier.finish->Finished()) pending += earlier.entry->header.ExpandedSize;
        });
        work.Wait(*turn.expand);
        std::unique_ptr<TEntryFile> file;
        try {
            placement.Begin(e, turn.final, pending);
            // Created here: files created in one folder by several threads at once wait for
            // each other (the folder's lock) more than they gain.
            file = placement.Create(turn.final);
        } catch (const runtime::Exception&) {
            turn.beginError = std::current_exception();
        }
        if (!turn.beginError) {
            if (workerFiles.empty()) {
                try {
                    FinishFromMemory(*file, target.fs, e, *turn.expand);
                } catch (const runtime::Exception&) {
                    turn.finishError = std::current_exception();
                }
            } else {
                turn.finish = std::make_unique<TFinishJob>(workerFiles, e, std::move(file), *turn.expand);
                onTheWay.insert(turn.identity);
                work.Start(*turn.finish);
            }
        }
        return true;
    };
    work.SetSteps(begin, report);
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
        const std::int64_t held = parallel ? e.header.ExpandedSize : 0;
        work.MakeRoom(held);
        if (parallel) {
            turn.expand = std::make_unique<TExpandJob>(readings, e);
            work.Start(*turn.expand);
        }
        work.Add(std::move(turn), held);
    }
    work.Finish();
    console.EndJob();
    return status;
}

}  // namespace kirv
