// kirv test: expands every entry into a sink that keeps nothing and checks it. With
// -j, entries are checked on worker threads, each with its own stream over the archive
// and its own coder; the verdicts are reported in archive order.
#include <cstdio>
#include <memory>

#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/jobs.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/streams.h"

namespace kirv {

namespace {

// Checks one entry that can be expanded.
class TTestJob : public TJob {
public:
    TTestJob(const std::vector<TEntryReading>& readings, const codec::TArchiveEntry& entry, TConsole* live)
        : readings_(readings), entry_(entry), progress_(live) {}
    const TProgressLog& Progress() const { return progress_; }

private:
    void Work(unsigned worker) override {
        const TEntryReading& reading = readings_[worker];
        reading.reader->SetProgress(codec::TShowProgressEvent::Of<&TProgressLog::Percent>(&progress_));
        TSummingStream sink;
        ExpandChecked(*reading.reader, entry_, sink, reading.reader->Expansion().key);
    }

    const std::vector<TEntryReading>& readings_;
    const codec::TArchiveEntry& entry_;
    TProgressLog progress_;
};

}  // namespace

int RunTest(const TTestOptions& options, TConsole& console) {
    codec::TArchiveCodec codec(runtime::PlatformFileSystem(), runtime::PlatformResources());
    codec.Key = options.key;
    TOpenedArchive archive = OpenArchive(codec, options.archive);
    const TSelection selection(options.names, archive.entries, console);

    int failed = selection.Unmatched() ? 1 : 0;
    for (const TProblem& p : StructureProblems(archive)) {
        if (p.subject.empty()) console.Error(p.message);
        else console.Error(p.subject, p.message);
        ++failed;
    }
    std::int64_t total = 0;
    for (const codec::TArchiveEntry& e : archive.entries)
        if (selection.Selects(e)) total += e.header.CompressedSize > 0 ? e.header.CompressedSize : 0;

    // One view of the archive per thread; with -j 1 the one opened already.
    const unsigned threads = WorkerThreads(options.jobs);
    std::vector<std::unique_ptr<TArchiveView>> views;
    const std::vector<TEntryReading> readings = ReadingsFor(archive, codec.FileSystem(), threads, views);
    TConsole* const live = threads == 0 ? &console : nullptr;

    console.BeginJob(total);
    int bad = 0;
    // An entry's turn: its job (null: one that cannot be tested). A test keeps no bytes:
    // its entries hold no memory.
    struct TTurn {
        const codec::TArchiveEntry* entry;
        std::unique_ptr<TTestJob> job;
    };
    TOrderedWork<TTurn> work(threads);
    work.SetSteps(nullptr, [&](TTurn& turn) {
        const codec::TArchiveEntry& e = *turn.entry;
        console.BeginItem(e.header.CompressedSize > 0 ? e.header.CompressedSize : 0, platform::NativeName(e.name));
        if (const char* reason = UnexpandableReason(e.header)) {
            console.Error(platform::NativeName(e.name), std::string("cannot be tested: ") + reason);
            ++bad;
            return true;
        }
        work.Wait(*turn.job);
        turn.job->Progress().Replay(console);
        try {
            if (turn.job->Error()) std::rethrow_exception(turn.job->Error());
        } catch (const runtime::Exception& ex) {
            console.Error(platform::NativeName(e.name), ex.Message());
            ++bad;
        }
        return true;
    });
    int count = 0;
    for (const codec::TArchiveEntry& e : archive.entries) {
        if (!selection.Selects(e)) continue;
        ++count;
        work.MakeRoom(0);
        TTurn turn{&e, nullptr};
        if (UnexpandableReason(e.header) == nullptr) {
            turn.job = std::make_unique<TTestJob>(readings, e, live);
            work.Start(*turn.job);
        }
        work.Add(std::move(turn), 0);
    }
    work.Finish();
    console.EndJob();
    if (!console.Quiet()) std::printf("%d entries tested, %d failed\n", count, bad);
    return failed + bad > 0 ? 1 : 0;
}

}  // namespace kirv
