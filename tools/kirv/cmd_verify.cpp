// kirv verify: compares a folder with the entries of an archive, as an administrator
// checks an installation. Each entry's file is looked up with its name folded as Windows
// folds file names, its size compared with the entry's and its bytes with the entry's
// expanded bytes, streamed through a comparing sink (no file is held in memory); with
// --extra, so are the files under the folder that no entry names. Every difference is
// one line on standard output, in archive order and then in the folder's order. With
// -j, entries are expanded and compared on worker threads, each with its own view of the
// archive; the files are opened on the commands' thread and the lines come in order.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "codec/errors.h"
#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/jobs.h"
#include "tools/kirv/options.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/streams.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

// Raised by TComparingSink at the first byte that differs: the rest is not expanded.
struct TDiffers {};

// Takes an entry's expanded bytes and compares them with a file's, read in step.
class TComparingSink : public runtime::TStream {
public:
    explicit TComparingSink(runtime::TStream& file) : file_(file) {}
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        for (std::int32_t done = 0; done < count;) {
            const std::int32_t want = std::min<std::int32_t>(count - done, sizeof buffer_);
            const std::int32_t got = file_.Read(buffer_, want);
            if (got <= 0 || !std::equal(buffer_, buffer_ + got, bytes + done)) throw TDiffers();
            done += got;
            compared_ += got;
        }
        return count;
    }
    std::int32_t Seek(std::int32_t, runtime::SeekOrigin) override { return static_cast<std::int32_t>(compared_); }
    std::int64_t Compared() const { return compared_; }

private:
    runtime::TStream& file_;
    std::uint8_t buffer_[8192];
    std::int64_t compared_ = 0;
};

// Expands one entry and compares it with its file.
class TCompareJob : public TJob {
public:
    TCompareJob(const std::vector<TEntryReading>& readings, const codec::TArchiveEntry& entry,
                std::unique_ptr<runtime::TStream> file, TConsole* live)
        : readings_(readings), entry_(entry), file_(std::move(file)), progress_(live) {}
    const TProgressLog& Progress() const { return progress_; }
    bool Differs() const { return differs_; }

private:
    void Work(unsigned worker) override {
        const TEntryReading& reading = readings_[worker];
        reading.reader->SetProgress(codec::TShowProgressEvent::Of<&TProgressLog::Percent>(&progress_));
        TComparingSink compared(*file_);
        TSummingStream summed(&compared);
        try {
            ExpandChecked(*reading.reader, entry_, summed, reading.reader->Expansion().key);
        } catch (const TDiffers&) {
            differs_ = true;
        }
        // The sizes are the same: bytes left in the file are bytes the entry lacks.
        differs_ = differs_ || compared.Compared() != entry_.header.ExpandedSize;
    }

    const std::vector<TEntryReading>& readings_;
    const codec::TArchiveEntry& entry_;
    std::unique_ptr<runtime::TStream> file_;
    TProgressLog progress_;
    bool differs_ = false;
};

// A file found under the folder.
struct TFound {
    std::string path;   // of the file-system seam
    std::string shown;  // relative to the folder, as the host writes paths
    std::string name;   // relative, in the archive's code page (empty: it has no such name)
    bool named = false;  // an entry names it
};

// The files under a folder (recursively; links to folders not followed), each by the
// identity of its name as an entry name (FileIdentity), and in the order walked.
class TFolderIndex {
public:
    TFolderIndex(runtime::IFileSystem& fs, const TFolderLister& list) : fs_(fs), list_(list) {}

    // `name` is the folder's as an entry name would give it; empty for DIR itself and for
    // a folder that no entry can name (nor then anything in it).
    void Walk(const std::string& folder, const std::string& name, const std::string& shown, bool nameable = true) {
        std::vector<std::string> children;
        if (!list_(folder, children)) throw EFolderUnreadable(shown.empty() ? platform::NativePath(folder) : shown);
        std::sort(children.begin(), children.end());
        for (const std::string& child : children) {
            const std::string path = folder + child;
            const std::string childShown = shown.empty() ? child : shown + platform::kSeparator + child;
            std::string part;
            // On POSIX a backslash may be part of a file name: no entry can name that file.
            const bool childNameable =
                nameable && child.find('\\') == std::string::npos && platform::ArchiveName(child, part);
            const std::string childName = !childNameable ? std::string() : name.empty() ? part : name + "\\" + part;
            if (fs_.DirectoryExists(path) && !fs_.IsLink(path)) {
                Walk(path + "\\", childName, childShown, childNameable);
                continue;
            }
            files_.push_back({path, childShown, childName});
            if (!childName.empty()) byIdentity_.emplace(FileIdentity(childName), files_.size() - 1);
        }
    }

    TFound* Find(const std::string& entryName) {
        const auto at = byIdentity_.find(FileIdentity(entryName));
        return at != byIdentity_.end() ? &files_[at->second] : nullptr;
    }
    std::vector<TFound>& Files() { return files_; }

private:
    runtime::IFileSystem& fs_;
    const TFolderLister& list_;
    std::vector<TFound> files_;
    std::map<std::string, std::size_t> byIdentity_;
};

// One line of a difference on standard output: "KIND: NAME" and what follows.
void Difference(const char* kind, const std::string& name, const std::string& more = {}) {
    std::printf("%s: %s%s\n", kind, Printable(name).c_str(), more.c_str());
    CheckStandardOutput();
}

}  // namespace

int RunVerify(const TVerifyOptions& options, TConsole& console) {
    TExtractTarget target{runtime::PlatformFileSystem(), platform::ProcessId(), true, nullptr};
    return RunVerify(options, console, target);
}

int RunVerify(const TVerifyOptions& options, TConsole& console, const TExtractTarget& target) {
    runtime::IFileSystem& fs = target.fs;
    const TFolderLister list = target.listFolder ? target.listFolder : [](const std::string& folder,
                                                                           std::vector<std::string>& names) {
        return platform::ListFolder(platform::NativePath(folder.empty() ? std::string(".") : folder), names);
    };
    codec::TArchiveCodec codec(fs, runtime::PlatformResources());
    codec.Key = options.key;
    TOpenedArchive archive = OpenArchive(codec, options.archive);

    bool trouble = false;
    for (const TProblem& p : StructureProblems(archive)) {
        if (p.subject.empty()) console.Error(p.message);
        else console.Error(p.subject, p.message);
        trouble = true;
    }
    const TSelection selection(options.names, archive.entries, console);
    trouble = trouble || selection.Unmatched();

    std::string folder = options.folder;
    for (char& c : folder)
        if (c == '/') c = '\\';
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    // (A root, "/" or "C:\", is there.)
    const std::string bare = folder.empty() ? std::string() : folder.substr(0, folder.size() - 1);
    if (!bare.empty() && bare.back() != ':' && !fs.DirectoryExists(bare)) throw ENoSuchFolder(options.folder);
    TFolderIndex index(fs, list);
    index.Walk(folder, "", "");

    std::int64_t total = 0;
    for (const codec::TArchiveEntry& e : archive.entries)
        if (selection.Selects(e)) total += std::max(e.header.CompressedSize, 0);
    const unsigned threads = WorkerThreads(options.jobs);
    std::vector<std::unique_ptr<TArchiveView>> views;
    const std::vector<TEntryReading> readings = ReadingsFor(archive, fs, threads, views);
    TConsole* const live = threads == 0 ? &console : nullptr;

    bool differences = false;
    // An entry's turn: what was found out before its job, or its job.
    struct TTurn {
        const codec::TArchiveEntry* entry = nullptr;
        std::string refusal;     // why it cannot be compared (an error), or empty
        const char* kind = nullptr;  // a difference found without expanding it
        std::string more;
        std::unique_ptr<TCompareJob> job;
    };
    TOrderedWork<TTurn> work(threads);
    work.SetSteps(nullptr, [&](TTurn& turn) {
        const codec::TArchiveEntry& e = *turn.entry;
        const std::string name = platform::NativeName(e.name);
        console.BeginItem(std::max(e.header.CompressedSize, 0), name);
        if (!turn.refusal.empty()) {
            console.Error(name, turn.refusal);
            trouble = true;
            return true;
        }
        if (turn.kind != nullptr) {
            Difference(turn.kind, name, turn.more);
            differences = true;
            return true;
        }
        work.Wait(*turn.job);
        turn.job->Progress().Replay(console);
        try {
            if (turn.job->Error()) std::rethrow_exception(turn.job->Error());
            if (turn.job->Differs()) {
                Difference("changed", name);
                differences = true;
            }
        } catch (const runtime::Exception& ex) {
            console.Error(name, ex.Message());
            trouble = true;
        }
        return true;
    });

    console.BeginJob(total);
    std::set<std::string> identities;
    bool walkEnded = false;
    for (const codec::TArchiveEntry& e : archive.entries) {
        // Entries past the end of the setup's walk are never installed (as extract says).
        walkEnded = walkEnded || e.EndsWalk(archive.Header());
        if (!selection.Selects(e)) continue;
        work.MakeRoom(0);
        TTurn turn;
        turn.entry = &e;
        TFound* found = index.Find(e.name);
        if (found != nullptr) found->named = true;
        if (walkEnded) turn.refusal = "not verified: the archive's total size was reached before it";
        else if (const char* outside = UnsafeNameReason(e.name))
            turn.refusal = std::string("not verified, it would lie outside the folder: ") + outside;
        else if (const char* unexpandable = UnexpandableReason(e.header))
            turn.refusal = std::string("not verified: ") + unexpandable;
        else if (!identities.insert(FileIdentity(e.name)).second)
            turn.refusal = "not verified: an earlier entry has the same name";
        else if (found == nullptr)
            turn.kind = "missing";
        if (turn.refusal.empty() && turn.kind == nullptr) {
            std::unique_ptr<runtime::TStream> file =
                fs.OpenFileStream(found->path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite);
            if (!file) {
                turn.refusal = OpenFailureReason(fs, found->path);
            } else if (file->Size() != e.header.ExpandedSize) {
                turn.kind = "size";
                turn.more = " (" + std::to_string(file->Size()) + " bytes, the entry " +
                            std::to_string(e.header.ExpandedSize) + ")";
            } else if (e.Locked() && options.key == 0) {
                turn.refusal = codec::EInvalidKey().Message();
            } else {
                turn.job = std::make_unique<TCompareJob>(readings, e, std::move(file), live);
                work.Start(*turn.job);
            }
        }
        work.Add(std::move(turn), 0);
    }
    work.Finish();
    console.EndJob();

    if (options.extra) {
        for (const TFound& f : index.Files()) {
            if (f.named || (!selection.Everything() && (f.name.empty() || !selection.Selects(f.name)))) continue;
            std::printf("extra: %s\n", Printable(f.shown).c_str());
            CheckStandardOutput();
            differences = true;
        }
    }
    FinishStandardOutput();
    return trouble ? kVerifyTrouble : differences ? kVerifyDiffers : 0;
}

}  // namespace kirv
