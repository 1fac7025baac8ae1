// kirv test: expands every entry into a sink that keeps nothing and checks it. With
// -j, entries are checked on worker threads, each with its own stream over the archive
// and its own coder; the verdicts are reported in archive order.
#include <cstdio>
#include <deque>
#include <memory>

#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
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

    int failed = 0;
    for (const TProblem& p : StructureProblems(archive)) {
        if (p.subject.empty()) console.Error(p.message);
        else console.Error(p.subject, p.message);
        ++failed;
    }
    std::int64_t total = 0;
    for (const codec::TArchiveEntry& e : archive.entries) total += e.header.CompressedSize > 0 ? e.header.CompressedSize : 0;

    // One view of the archive per thread; with -j 1 the one opened already.
    const unsigned threads = options.jobs > 1 ? std::min(options.jobs, kMostJobs) : 0;
    std::vector<std::unique_ptr<TArchiveView>> views;
    const std::vector<TEntryReading> readings = ReadingsFor(archive, codec.FileSystem(), threads, views);
    TConsole* const live = threads == 0 ? &console : nullptr;

    console.BeginJob(total);
    int bad = 0;
    // The entries started and not yet reported (null: one that cannot be tested), in
    // archive order; at most two per thread wait.
    std::deque<std::unique_ptr<TTestJob>> pending;
    std::size_t reported = 0;
    TJobQueue queue(threads);
    const auto reportFirst = [&] {
        const codec::TArchiveEntry& e = archive.entries[reported++];
        const std::unique_ptr<TTestJob> job = std::move(pending.front());
        pending.pop_front();
        console.BeginItem(e.header.CompressedSize > 0 ? e.header.CompressedSize : 0, platform::NativeName(e.name));
        if (const char* reason = UnexpandableReason(e.header)) {
            console.Error(platform::NativeName(e.name), std::string("cannot be tested: ") + reason);
            ++bad;
            return;
        }
        queue.Wait(*job);
        job->Progress().Replay(console);
        try {
            if (job->Error()) std::rethrow_exception(job->Error());
        } catch (const runtime::Exception& ex) {
            console.Error(platform::NativeName(e.name), ex.Message());
            ++bad;
        }
    };
    for (const codec::TArchiveEntry& e : archive.entries) {
        while (pending.size() >= 2 * std::max(threads, 1u)) reportFirst();
        if (UnexpandableReason(e.header) != nullptr) {
            pending.push_back(nullptr);
            continue;
        }
        pending.push_back(std::make_unique<TTestJob>(readings, e, live));
        queue.Start(*pending.back());
    }
    while (!pending.empty()) reportFirst();
    console.EndJob();
    const auto count = static_cast<int>(archive.entries.size());
    if (!console.Quiet()) std::printf("%d entries tested, %d failed\n", count, bad);
    return failed + bad > 0 ? 1 : 0;
}

}  // namespace kirv
