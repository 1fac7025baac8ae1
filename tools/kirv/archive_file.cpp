#include "tools/kirv/archive_file.h"

#include <climits>
#include <vector>

#include "codec/driver.h"
#include "codec/errors.h"
#include "codec/lzh.h"
#include "runtime/exception.h"
#include "tools/kirv/streams.h"
#include "tools/kirv/tool_errors.h"
#include "tools/pe/pe_image.h"

namespace kirv {

std::string OpenFailureReason(runtime::IFileSystem& fs, const std::string& path) {
    const std::uint32_t code = fs.LastError();
    if (fs.DirectoryExists(path)) return "Is a directory";
    return FailureReason(code);
}

std::string FailureReason(std::uint32_t code) {
    switch (code) {
    case runtime::kErrorFileNotFound:
    case runtime::kErrorPathNotFound: return "No such file or directory";
    case runtime::kErrorAccessDenied: return "Permission denied";
    default: return runtime::EInOutError(code).Message();
    }
}

namespace {

// A program's archive: the window of the file that its resource ARCHIVE/DATA holds. The
// image is read through the stream, never whole.
void ReadThroughProgram(TOpenedArchive& archive) {
    char magic[2] = {};
    archive.stream->SetPosition(0);
    const bool program = archive.stream->Read(magic, 2) == 2 && magic[0] == 'M' && magic[1] == 'Z';
    archive.stream->SetPosition(0);
    if (!program) return;
    const pe::TImage image = pe::TImage::Read(std::make_shared<pe::TStreamSource>(*archive.stream), archive.path);
    const pe::TResourceEntry* data = image.Find(pe::Name("ARCHIVE"), pe::Name("DATA"));
    if (data == nullptr) throw ENoArchiveInProgram(archive.path);
    // Inside the file, which is below 2 GiB.
    archive.inProgram = true;
    archive.start = static_cast<std::int32_t>(data->offset);
    archive.size = static_cast<std::int32_t>(data->size);
    archive.stream = std::make_unique<pe::TStreamWindow>(std::move(archive.stream), archive.start, archive.size);
}

}  // namespace

TOpenedArchive OpenArchive(codec::TArchiveCodec& codec, const std::string& path) {
    TOpenedArchive archive;
    archive.path = path;
    if (path == "-") {
        // Standard input, read whole: the entries are read by their positions.
        const std::unique_ptr<TStdioStream> in = TStdioStream::OpenInput(path);
        std::vector<std::uint8_t> bytes;
        std::uint8_t buffer[65536];
        for (std::int32_t n; (n = in->Read(buffer, sizeof buffer)) > 0;) {
            if (bytes.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(INT32_MAX)) throw EArchiveTooLarge();
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        auto memory = std::make_unique<runtime::TMemoryStream>(std::move(bytes));
        archive.standardInput = &memory->Bytes();
        archive.stream = std::move(memory);
    } else {
        archive.stream =
            codec.FileSystem().OpenFileStream(path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite);
        if (!archive.stream) throw ECannotOpen(path, OpenFailureReason(codec.FileSystem(), path));
    }
    archive.size = archive.stream->Size();
    ReadThroughProgram(archive);
    // The codec's header errors name no file: the archive's name goes before them.
    try {
        if (archive.size < codec::kArchiveHeaderSize) throw codec::EInvalidHeader();
        archive.reader = std::make_unique<codec::TArchiveReader>(*archive.stream, codec.Expansion());
    } catch (const runtime::Exception& e) {
        throw EArchiveUnreadable(path == "-" ? kStandardInput : path, e.Message());
    }
    archive.entries = codec::ReadCatalogue(*archive.reader).entries;
    return archive;
}

std::unique_ptr<runtime::TStream> TOpenedArchive::OpenAgain(runtime::IFileSystem& fs) const {
    std::unique_ptr<runtime::TStream> again = OpenWhole(fs);
    if (inProgram) return std::make_unique<pe::TStreamWindow>(std::move(again), start, size);
    return again;
}

std::unique_ptr<runtime::TStream> TOpenedArchive::OpenWhole(runtime::IFileSystem& fs) const {
    std::unique_ptr<runtime::TStream> again;
    if (standardInput != nullptr) {
        again = std::make_unique<runtime::TReadOnlyMemoryStream>(standardInput->data(),
                                                                 static_cast<std::int32_t>(standardInput->size()));
    } else {
        again = fs.OpenFileStream(path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite);
        if (!again) throw ECannotOpen(path, OpenFailureReason(fs, path));
    }
    return again;
}

namespace {

codec::TExpansion KeyOnly(std::int32_t key) {
    codec::TExpansion expansion;
    expansion.key = key;
    return expansion;
}

}  // namespace

TArchiveView::TArchiveView(const TOpenedArchive& archive, runtime::IFileSystem& fs)
    : stream(archive.OpenAgain(fs)), reader(*stream, KeyOnly(archive.reader->Expansion().key)) {}

std::vector<TEntryReading> ReadingsFor(const TOpenedArchive& archive, runtime::IFileSystem& fs, unsigned threads,
                                       std::vector<std::unique_ptr<TArchiveView>>& views) {
    if (threads == 0) return {{archive.reader.get()}};
    std::vector<TEntryReading> readings;
    for (unsigned i = 0; i < threads; ++i) {
        views.push_back(std::make_unique<TArchiveView>(archive, fs));
        readings.push_back({&views.back()->reader});
    }
    return readings;
}

std::vector<TProblem> StructureProblems(const TOpenedArchive& archive) {
    std::vector<TProblem> problems;
    // Starting at the header's size lets an archive with no readable entries still report the
    // bytes behind its header. The sums are 64-bit, so damaged sizes cannot overflow them.
    std::int64_t end = codec::kArchiveHeaderSize;
    std::int64_t total = 0;
    bool located = true;
    for (const codec::TArchiveEntry& e : archive.entries) {
        total += e.header.ExpandedSize;
        if (e.IsLast()) {
            problems.push_back({e.name, "negative packed size; no entry after it can be found"});
            located = false;
            break;
        }
        // Data at position 100 with a packed size of 50 ends at 150: an archive of 140 bytes is
        // cut short, and one of 170 has 20 bytes left over if no entry follows.
        end = static_cast<std::int64_t>(e.dataPosition) + e.header.CompressedSize;
        if (end > archive.size) problems.push_back({e.name, "packed data runs past the end of the archive"});
    }
    // After a negative packed size, end still belongs to the entry before it, so a count of
    // leftover bytes would be wrong.
    if (located && end < archive.size)
        problems.push_back({"", std::to_string(archive.size - end) +
                                    " bytes after the last readable entry belong to no entry"
                                    " (damaged or cut-off entry header)"});
    if (total != archive.Header().TotalSize)
        problems.push_back({"", "the entries' sizes do not add up to the archive's total size"
                                " (entries missing or damaged)"});
    return problems;
}

void ExpandChecked(codec::TArchiveReader& reader, const codec::TArchiveEntry& entry, TSummingStream& dest,
                   std::int32_t key) {
    // An LZH decoder may end with a match that passes its count (by up to one match less a
    // byte): that much is the format's; more is not.
    dest.Limit(static_cast<std::int64_t>(entry.header.ExpandedSize) +
               (entry.header.Method == codec::kMethodLzh ? codec::lzh::kMaxMatch - 1 : 0));
    const std::int32_t read = reader.Expand(entry, dest);
    if (read != entry.header.CompressedSize) throw EDamagedEntry();
    // The codec has judged the other methods' sums already.
    if (entry.header.Method == codec::kMethodStored) codec::CheckSum(dest.Sum(), entry.header.Checksum, entry.Locked(), key);
}

const char* UnexpandableReason(const codec::TEntryHeader& header) {
    if (header.CompressedSize < 0 || header.ExpandedSize < 0) return "its header gives a negative size (damaged entry)";
    const codec::TMethodInfo* method = codec::MethodByNumber(header.Method);
    if (method == nullptr) return "its method number is none of the archive format's (0-3)";
    // Only the custom method has no bound: its expander is the application's.
    if (method->MaxExpandedSize == nullptr) return "its method is custom (CUS), which only its own application can expand";
    // Refused before any work: an LZH decoder would go on into zero bits up to the claimed size.
    if (header.ExpandedSize > method->MaxExpandedSize(header.CompressedSize))
        return "its expanded size is more than its packed size can yield (damaged entry)";
    return nullptr;
}

std::string MethodName(std::uint8_t method) {
    const codec::TMethodInfo* info = codec::MethodByNumber(method);
    return info != nullptr ? info->Id : "#" + std::to_string(method);
}

}  // namespace kirv
