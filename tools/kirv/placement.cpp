#include "tools/kirv/placement.h"

#include "codec/errors.h"
#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/tool_errors.h"

namespace kirv {

namespace {

codec::TEntryWriterOptions StrictPolicy(const TExtractTarget& target, const std::string& folder) {
    codec::TEntryWriterOptions options;
    options.flags = codec::kWriteMakeFolders | codec::kWriteRaiseOnCreate | codec::kWriteBesideAndRename |
                    codec::kWriteRefuseLinks;
    options.base = folder;
    options.temporaryStem = "kirv" + std::to_string(target.processId) + "-";
    // Named to the interrupt handler before the file exists, and relative to its folder's
    // handle, as it is created.
    if (target.platformFiles)
        options.watchTemporary = [](const runtime::TFolder& in, const std::string& name) {
            return std::static_pointer_cast<void>(std::make_shared<platform::TRemovedOnInterrupt>(in, name));
        };
    return options;
}

}  // namespace

void TEntryFile::Finish(runtime::IFileSystem& fs, const codec::TArchiveEntry& e, const TWriteEntry& write) {
    file_->Finish(fs, e, write);
}

TPlacement::TPlacement(const TExtractTarget& target, const std::string& folder)
    : target_(target), writer_(target.fs, StrictPolicy(target, folder)) {}

void TPlacement::Begin(const codec::TArchiveEntry& e, const std::string& final, std::int64_t pending) {
    try {
        writer_.Begin(e, final, pending);
    } catch (const codec::EInsufficientDiskSpace&) {
        // The writer names the file in the seam's form.
        throw ENoRoom(platform::NativePath(final));
    }
}

std::unique_ptr<TEntryFile> TPlacement::Create(const std::string& final) {
    try {
        return std::make_unique<TEntryFile>(writer_.Create(final));
    } catch (const runtime::EFCreateError&) {
        // The writer's message has neither the reason nor the host's form of the path.
        throw ECannotCreate(platform::NativePath(final), FailureReason(target_.fs.LastError()));
    }
}

void TPlacement::Extract(const codec::TArchiveEntry& e, const std::string& final, const TWriteEntry& write) {
    Begin(e, final, 0);
    Create(final)->Finish(target_.fs, e, write);
}

}  // namespace kirv
