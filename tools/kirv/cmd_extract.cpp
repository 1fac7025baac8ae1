// kirv extract: writes entries as files under a target folder, through the codec's
// ExpandEntries. Entry names are outside input: one that would land outside the
// target folder, that Windows cannot hold as a file name, or that repeats an earlier
// entry's name is not written. Each entry is written under a temporary name in its
// folder and renamed over its own name only once it has checked out, so a failing
// entry (bad data, a full disk, a file that cannot be replaced) never leaves a
// half-written file under a good name, and the file it would replace stays as it was.
// A failing entry does not stop the others: the expansion is started again after it.
#include <optional>
#include <set>

#include "codec/errors.h"
#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

// An output file that sums the bytes written to it.
class TSummedFile : public runtime::TFileStream {
public:
    TSummedFile(std::unique_ptr<runtime::TFileStream> inner, std::uint32_t& sum) : inner_(std::move(inner)), sum_(sum) {}
    std::int32_t Read(void* buffer, std::int32_t count) override { return inner_->Read(buffer, count); }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        const std::int32_t n = inner_->Write(buffer, count);
        if (n > 0) sum_ = codec::AddToChecksum(sum_, static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n));
        return n;
    }
    std::int32_t Seek(std::int32_t offset, runtime::SeekOrigin origin) override { return inner_->Seek(offset, origin); }
    std::int32_t Size() override { return inner_->Size(); }
    bool SetDosDateTime(std::uint32_t dosDateTime) override { return inner_->SetDosDateTime(dosDateTime); }

private:
    std::unique_ptr<runtime::TFileStream> inner_;
    std::uint32_t& sum_;
};

// The machine's file system, watching the files the codec creates: the codec does not
// compare a stored entry's checksum, so the tool sums what was written and judges.
class TWatchingFileSystem : public runtime::IFileSystem {
public:
    explicit TWatchingFileSystem(runtime::IFileSystem& inner) : inner_(inner) {}

    void Forget() {
        created_ = false;
        sum_ = 0;
    }
    bool Created() const { return created_; }
    std::uint32_t Sum() const { return sum_; }

    bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
    bool DirectoryExists(const std::string& path) override { return inner_.DirectoryExists(path); }
    std::int64_t DiskFree(int drive) override { return inner_.DiskFree(drive); }
    bool MakeDir(const std::string& path) override { return inner_.MakeDir(path); }
    std::unique_ptr<runtime::TFileStream> CreateFileStream(const std::string& path) override {
        std::unique_ptr<runtime::TFileStream> file = inner_.CreateFileStream(path);
        if (!file) return file;
        created_ = true;
        sum_ = 0;
        return std::make_unique<TSummedFile>(std::move(file), sum_);
    }
    std::unique_ptr<runtime::TFileStream> OpenFileStream(const std::string& path, runtime::FileAccess access,
                                                         runtime::FileShare share) override {
        return inner_.OpenFileStream(path, access, share);
    }
    std::int64_t ReadAttributes(const std::string& path) override { return inner_.ReadAttributes(path); }
    bool ChangeAttributes(const std::string& path, std::uint32_t attributes) override {
        return inner_.ChangeAttributes(path, attributes);
    }
    bool EraseFile(const std::string& path) override { return inner_.EraseFile(path); }
    bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists) override {
        return inner_.CopyFileTo(source, target, failIfExists);
    }
    bool MoveFileTo(const std::string& source, const std::string& target) override {
        return inner_.MoveFileTo(source, target);
    }
    std::uint32_t LastError() const override { return inner_.LastError(); }

private:
    runtime::IFileSystem& inner_;
    bool created_ = false;
    std::uint32_t sum_ = 0;
};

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

// A name for an entry's file while it is written: in the folder of its final path,
// short (a long final name must not make it too long), and free.
std::string TemporaryBeside(runtime::IFileSystem& fs, const std::string& final, std::uint32_t processId,
                            unsigned& counter) {
    const std::string stem = codec::ExtractFilePath(final) + "kirv" + std::to_string(processId) + "-";
    std::string name;
    do {
        name = stem + std::to_string(++counter) + ".tmp";
    } while (fs.FileExists(name) || fs.DirectoryExists(name));
    return name;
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

}  // namespace

int RunExtract(const TExtractOptions& options, TConsole& console) {
    platform::PrepareExtraction(options.folder);
    TExtractTarget target{runtime::PlatformFileSystem(), platform::ProcessId(),
                          [](const std::string& from, const std::string& to) {
                              return platform::RenameOver(platform::NativePath(from), platform::NativePath(to));
                          }};
    return RunExtract(options, console, target);
}

int RunExtract(const TExtractOptions& options, TConsole& console, const TExtractTarget& target) {
    TWatchingFileSystem fs(target.fs);
    codec::TArchiveCodec codec(fs, runtime::PlatformResources());
    codec.Key = options.key;
    codec.MakeDirectories = true;
    codec.ExceptionOnFileError = true;
    // Never an empty target: with one, an entry named "*" would end the expansion.
    codec.SetTargetPath(options.folder.empty() ? std::string(".") : WithBackslashes(options.folder));
    codec.OnShowProgress = codec::TShowProgressEvent::Of<&TConsole::ItemPercent>(&console);

    const TOpenedArchive archive = OpenArchive(codec, options.archive);
    int status = 0;
    Report(console, StructureProblems(archive), status);

    runtime::TStringList selection;
    for (const std::string& given : options.names) selection.Add(WithBackslashes(given));
    for (std::int32_t i = 0; i < selection.Count(); ++i) {
        runtime::TStringList one;
        one.Add(selection[i]);
        bool found = false;
        for (const TCatalogueEntry& e : archive.entries) found = found || codec::NameInList(one, e.name);
        if (!found) {
            console.Error(selection[i], "not in the archive");
            status = 1;
        }
    }
    const bool selecting = selection.Count() > 0;
    // The entries that the codec will offer to OnCheckFile, in its order.
    std::vector<std::size_t> order;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        if (selecting && !codec::NameInList(selection, archive.entries[i].name)) continue;
        order.push_back(i);
        total += std::max(archive.entries[i].info->CompressedSize, 0);
    }
    if (selecting && order.empty()) return status;

    // The entry being written: its place in `order`, its temporary and its final path.
    struct TPending {
        std::size_t k;
        std::string temporary;
        std::string final;
    };
    std::optional<TPending> pending;
    std::set<std::string> identities;  // of the names extracted so far
    unsigned counter = 0;

    // Finishes the entry written last: into place when the codec was content with it
    // (and, for a stored entry, its sum matches), else its temporary file goes.
    const auto settle = [&](bool expanded) {
        if (!pending) return;
        const TCatalogueEntry& e = archive.entries[order[pending->k]];
        bool good = expanded && fs.Created();
        if (good && e.info->Method == codec::kMethodStored) {
            try {
                CheckStoredEntry(*e.info, fs.Sum(), codec.Key);
            } catch (const runtime::Exception& ex) {
                console.Error(e.name, ex.Message());
                status = 1;
                good = false;
            }
        }
        if (good && !PutInPlace(fs, target, pending->temporary, pending->final)) {
            console.Error(e.name, ECannotReplace().Message());
            status = 1;
            good = false;
        }
        if (!good) Discard(fs, pending->temporary);
        pending.reset();
    };

    console.BeginJob(total);
    std::size_t handled = 0;  // entries of `order` done (or failed) in earlier passes
    for (;;) {
        std::size_t offered = 0;
        codec.OnCheckFile = [&](std::string& path, codec::TCProcessMode) {
            settle(true);
            const std::size_t k = offered++;
            if (k < handled || k >= order.size()) {
                path.clear();
                return;
            }
            handled = k + 1;
            const TCatalogueEntry& e = archive.entries[order[k]];
            std::string refusal;
            if (const char* outside = UnsafeNameReason(e.name))
                refusal = std::string("not extracted, it would land outside the target folder: ") + outside;
            else if (const char* unwritable = UnwritableNameReason(e.name))
                refusal = std::string("not extracted: ") + unwritable;
            else if (const char* unexpandable = UnexpandableReason(*e.info))
                refusal = std::string("not extracted: ") + unexpandable;
            else if (!identities.insert(FileIdentity(e.name)).second)
                refusal = "not extracted: an earlier entry has the same name";
            if (!refusal.empty()) {
                console.Error(e.name, refusal);
                status = 1;
                path.clear();
                return;
            }
            // A '/' separates folders as much as '\' does; the codec makes folders only for '\'.
            const std::string final = WithBackslashes(path);
            pending = TPending{k, TemporaryBeside(fs, final, target.processId, counter), final};
            path = pending->temporary;
            fs.Forget();
            console.BeginItem(std::max(e.info->CompressedSize, 0), e.name);
        };
        runtime::TStringList pass;
        pass.AssignStrings(selection);
        try {
            codec.ExpandEntries(*archive.stream, selecting ? &pass : nullptr);
            settle(true);
            break;
        } catch (const runtime::Exception& ex) {
            // Only the archive header comes before the first entry; a header error ends it all.
            if (!pending) {
                console.Error(ex.Message());
                return 1;
            }
            // The codec names the file it was writing (it could not be created, or there is
            // no room for it): that is the temporary one, and the user knows the final one.
            std::string message = ex.Message();
            for (auto at = message.find(pending->temporary); at != std::string::npos;
                 at = message.find(pending->temporary, at + pending->final.size()))
                message.replace(at, pending->temporary.size(), pending->final);
            console.Error(archive.entries[order[pending->k]].name, message);
            status = 1;
            settle(false);
        }
    }
    console.EndJob();
    // The codec stops once the sizes of the entries it went through reach the header's
    // total: a total that is too small leaves listed entries behind.
    for (std::size_t k = handled; k < order.size(); ++k) {
        console.Error(archive.entries[order[k]].name, "not extracted: the archive's total size was reached before it");
        status = 1;
    }
    return status;
}

}  // namespace kirv
