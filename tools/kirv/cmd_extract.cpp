// kirv extract: writes entries as files under a target folder, through the codec's
// ExpandEntries. Entry names are outside input: one that would land outside the
// target folder is not written. A failing entry does not stop the others: the
// expansion is started again after it.
#include <optional>

#include "codec/errors.h"
#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/platform.h"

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

}  // namespace

int RunExtract(const TExtractOptions& options, TConsole& console) {
    TWatchingFileSystem fs(runtime::PlatformFileSystem());
    platform::PrepareExtraction(options.folder);
    codec::TArchiveCodec codec(fs, runtime::PlatformResources());
    codec.Key = options.key;
    codec.MakeDirectories = true;
    codec.ExceptionOnFileError = true;
    // Never an empty target: with one, an entry named "*" would end the expansion.
    codec.SetTargetPath(options.folder.empty() ? std::string(".") : WithBackslashes(options.folder));
    codec.OnShowProgress = [&console](std::int32_t& percent) { console.ItemPercent(percent); };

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

    console.BeginJob(total);
    std::size_t handled = 0;  // entries of `order` done (or failed) in earlier passes
    std::optional<std::size_t> current;
    // A stored entry is judged once its file is complete: when the next one comes up,
    // or when the expansion ends.
    const auto judgeCurrent = [&]() {
        if (current && fs.Created()) {
            const TCatalogueEntry& e = archive.entries[order[*current]];
            if (e.info->Method == codec::kMethodStored) {
                try {
                    CheckStoredEntry(*e.info, fs.Sum(), codec.Key);
                } catch (const runtime::Exception& ex) {
                    console.Error(e.name, ex.Message());
                    status = 1;
                }
            }
        }
        current.reset();
    };
    for (;;) {
        std::size_t offered = 0;
        current.reset();
        codec.OnCheckFile = [&](std::string& path, codec::TCProcessMode) {
            judgeCurrent();
            const std::size_t k = offered++;
            if (k < handled || k >= order.size()) {
                path.clear();
                return;
            }
            handled = k + 1;
            const TCatalogueEntry& e = archive.entries[order[k]];
            if (const char* reason = UnsafeNameReason(e.name)) {
                console.Error(e.name, std::string("not extracted, it would land outside the target folder: ") + reason);
                status = 1;
                path.clear();
                return;
            }
            // A '/' separates folders as much as '\' does; the codec makes folders only for '\'.
            path = WithBackslashes(path);
            // A read-only file in the way is replaced like any other (the entry brings
            // its own attributes); the codec could not open it for writing.
            const std::int64_t existing = fs.ReadAttributes(path);
            if (existing >= 0 && (existing & runtime::kAttrDirectory) == 0 && (existing & runtime::kAttrReadOnly) != 0)
                fs.ChangeAttributes(path, static_cast<std::uint32_t>(existing) & ~runtime::kAttrReadOnly);
            current = k;
            fs.Forget();
            console.BeginItem(std::max(e.info->CompressedSize, 0), e.name);
        };
        runtime::TStringList pass;
        pass.AssignStrings(selection);
        try {
            codec.ExpandEntries(*archive.stream, selecting ? &pass : nullptr);
            judgeCurrent();
            break;
        } catch (const runtime::Exception& ex) {
            // Only the archive header comes before the first entry; a header error ends it all.
            if (!current) {
                console.Error(ex.Message());
                return 1;
            }
            console.Error(archive.entries[order[*current]].name, ex.Message());
            status = 1;
        }
    }
    console.EndJob();
    return status;
}

}  // namespace kirv
