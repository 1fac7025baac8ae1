#include "tools/kirv/placement.h"

namespace kirv {

namespace {

codec::TEntryWriterOptions StrictPolicy(const TExtractTarget& target, const std::string& folder) {
    codec::TEntryWriterOptions options;
    options.flags = codec::kWriteMakeFolders | codec::kWriteRaiseOnCreate | codec::kWriteBesideAndRename |
                    codec::kWriteRefuseLinks;
    options.base = folder;
    options.temporaryStem = "kirv" + std::to_string(target.processId) + "-";
    options.replace = target.replace;
    return options;
}

}  // namespace

TEntryFile::TEntryFile(const TExtractTarget& target, std::unique_ptr<codec::TPendingFile> file)
    : file_(std::move(file)) {
    if (target.platformFiles) removedOnInterrupt_.emplace(platform::NativePath(file_->TemporaryPath()));
}

void TEntryFile::Finish(runtime::IFileSystem& fs, const codec::TArchiveEntry& e, const TWriteEntry& write) {
    struct TDone {
        std::optional<platform::TRemovedOnInterrupt>& guard;
        ~TDone() { guard.reset(); }
    } done{removedOnInterrupt_};
    file_->Finish(fs, e, write);
}

TPlacement::TPlacement(const TExtractTarget& target, const std::string& folder)
    : target_(target), writer_(target.fs, StrictPolicy(target, folder)) {}

std::unique_ptr<TEntryFile> TPlacement::Create(const std::string& final) {
    return std::make_unique<TEntryFile>(target_, writer_.Create(final));
}

void TPlacement::Extract(const codec::TArchiveEntry& e, const std::string& final, const TWriteEntry& write) {
    writer_.Begin(e, final, 0);
    Create(final)->Finish(target_.fs, e, write);
}

}  // namespace kirv
