/*
 * Turns an install record into bytes and back, keeps it on the disk, and compares files with the
 * size and CRC recorded for them. EncodeRecord writes a header, the texts and lists, and a closing
 * checksum; DecodeRecord checks header, size and checksum before it parses the lists, through a
 * cursor whose failure sticks. ReadRecord and SaveRecord join these two to the file system, the
 * first reporting a state and a problem text, the second raising ERecordNotSaved. Both directions
 * spell out the same field order by hand, so a change of layout has to be made in the encoder, the
 * decoder and the smallest item sizes together.
 */
#include "app/install_record.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "app/main_layout.h"
#include "codec/entry_names.h"
#include "runtime/ascii.h"
#include "runtime/crc32.h"

namespace app {

using namespace record;

namespace {

// ---- writing ----

void PutNumber(std::string& out, std::uint32_t value, int bytes) {
    // Lowest byte first, whatever the machine's own order: 0x0102 in 2 bytes becomes 02 01. Bits
    // above the given bytes are dropped without a sign.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::string& text) {
    // Longer texts are no names Windows has; cut, so that the record stays readable.
    const std::size_t size = std::min(text.size(), kMaxRecordText);
    // The prefix is the length after the cut, so it agrees with the bytes appended below.
    PutNumber(out, static_cast<std::uint32_t>(size), 2);
    out.append(text, 0, size);
}

void PutCount(std::string& out, std::size_t count) { PutNumber(out, static_cast<std::uint32_t>(count), 4); }

// ---- reading ----

// A cursor over the record's bytes that never reads past `end`; a field that does not
// fit makes it fail, and from then on every read gives nothing.
class TRecordCursor {
public:
    // The cursor only borrows the bytes: the buffer must outlive it.
    TRecordCursor(const std::uint8_t* at, const std::uint8_t* end) : at_(at), end_(end) {}

    bool Failed() const { return failed_; }
    bool AtEnd() const { return at_ == end_; }
    std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }

    std::uint32_t Number(int bytes) {
        // Checked before any byte is touched. The 0 returned here looks like a stored zero, so
        // callers have to ask Failed() before they trust a value.
        if (failed_ || Left() < static_cast<std::size_t>(bytes)) return Fail(), 0;
        std::uint32_t value = 0;
        // Widened before the shift, since a byte promoted to int could be shifted into the sign
        // bit. The bytes 02 01 give 0x02 | 0x0100 = 0x0102.
        for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(at_[i]) << (8 * i);
        at_ += bytes;
        return value;
    }
    // Reads a text into `text` (empty when it does not fit); false when it does not.
    bool Text(std::string& text) {
        const std::size_t size = Number(2);
        text.clear();
        // The length is compared with the bytes left before memchr looks at them. A zero byte
        // inside is refused, because a zero-terminated use of the text would see a shorter name
        // than the one checked.
        if (failed_ || size > kMaxRecordText || size > Left() || std::memchr(at_, 0, size) != nullptr) return Fail(), false;
        text.assign(reinterpret_cast<const char*>(at_), size);
        at_ += size;
        return true;
    }
    // A count of items each at least `smallest` bytes long: no more than the bytes left hold.
    std::size_t Count(std::size_t smallest) {
        const std::size_t count = Number(4);
        // Dividing avoids the overflow that count * smallest could have. With 28 bytes left and
        // items of at least 14, a count of 2 passes and 3 fails, so a damaged count cannot drive a
        // long loop.
        if (failed_ || count > Left() / smallest) return Fail(), 0;
        return count;
    }
    void Fail() { failed_ = true; }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    bool failed_ = false;
};

// The smallest item of each list: a file (kind, flags, size, CRC and two empty texts),
// a folder (an empty text), a shortcut (two).
constexpr std::size_t kSmallestFile = 1 + 1 + 4 + 4 + 2 + 2;
constexpr std::size_t kSmallestFolder = 2;
constexpr std::size_t kSmallestShortcut = 4;

// A null reason means that the name check has no objection; the empty name is refused here on its
// own.
bool InsideName(const std::string& name) { return !name.empty() && codec::UnsafeNameReason(name) == nullptr; }

bool EndsWithLnk(const std::string& link) {
    constexpr std::string_view kLnk = ".lnk";
    // The length test comes first because size() - 4 would wrap for a shorter text. It is strict,
    // so a bare ".lnk" without a name does not pass; case is ignored.
    return link.size() > kLnk.size() && runtime::SameTextAscii(std::string_view(link).substr(link.size() - 4), kLnk);
}

// A file as a record may hold it.
bool FileMakesSense(const TRecordedFile& file, std::uint8_t flags) {
    if (!InsideName(file.name)) return false;
    // Only a written file can have created or replaced something, so flags or a backup name on
    // another kind contradict it.
    if (file.kind != TFileKind::Written) return flags == 0 && file.backup.empty();
    // Unknown bits make the file invalid instead of being ignored.
    if ((flags & ~(kFlagCreated | kFlagBackedUp | kFlagErased)) != 0) return false;
    if ((flags & kFlagBackedUp) != 0 && (flags & kFlagErased) != 0) return false;
    // A backup name is there exactly when its flag is: required and checked with the flag,
    // forbidden without it.
    return (flags & kFlagBackedUp) != 0 ? InsideName(file.backup) : file.backup.empty();
}

}  // namespace

// ---- TInstallRecord ----

void TInstallRecord::AddFolder(const std::string& made) {
    // The first spelling of a folder stays, and the list keeps the order in which folders were
    // added.
    for (const std::string& known : folders)
        if (SamePath(known, made)) return;
    folders.push_back(made);
}

void TInstallRecord::AddShortcut(const std::string& link, const std::string& target) {
    // One entry per link: making the same shortcut again updates its target in place.
    for (TRecordedShortcut& shortcut : shortcuts)
        if (SamePath(shortcut.link, link)) {
            shortcut.target = target;
            return;
        }
    shortcuts.push_back({link, target});
}

bool SamePath(const std::string& a, const std::string& b) { return codec::FileIdentity(a) == codec::FileIdentity(b); }

// ---- the bytes ----

std::string EncodeRecord(const TInstallRecord& record) {
    std::string out(kSignature, sizeof kSignature);
    PutNumber(out, kVersion, 2);
    PutNumber(out, 0, 2);
    PutNumber(out, 0, 4);  // the size, once known
    PutText(out, record.productId);
    PutText(out, record.title);
    PutText(out, record.version);
    PutText(out, record.folder);
    PutCount(out, record.files.size());
    for (const TRecordedFile& file : record.files) {
        // Flags stay 0 for the other kinds, whatever the fields hold, since FileMakesSense would
        // refuse the record on reading.
        std::uint8_t flags = 0;
        if (file.kind == TFileKind::Written) {
            if (file.created) flags |= kFlagCreated;
            if (file.replaced == TReplaced::BackedUp) flags |= kFlagBackedUp;
            if (file.replaced == TReplaced::Erased) flags |= kFlagErased;
        }
        out.push_back(static_cast<char>(file.kind));
        out.push_back(static_cast<char>(flags));
        PutNumber(out, file.size, 4);
        PutNumber(out, file.crc, 4);
        PutText(out, file.name);
        // The backup with its flag, else an empty text.
        if ((flags & kFlagBackedUp) != 0) PutText(out, file.backup);
        else PutNumber(out, 0, 2);
    }
    PutCount(out, record.folders.size());
    for (const std::string& folder : record.folders) PutText(out, folder);
    PutCount(out, record.shortcuts.size());
    for (const TRecordedShortcut& shortcut : record.shortcuts) {
        PutText(out, shortcut.link);
        PutText(out, shortcut.target);
    }
    // The size counts the checksum that is still to come. It is filled in at offset 12, over the
    // zeros put after the signature and the two 2-byte numbers, and before the CRC is taken,
    // because the CRC covers the header too.
    const auto size = static_cast<std::uint32_t>(out.size() + kChecksumSize);
    for (int i = 0; i < 4; ++i) out[12 + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    PutNumber(out, runtime::Crc32(out.data(), out.size()), 4);
    return out;
}

// Returns null on success, else the problem's text. The record is untouched when the header, size
// or checksum is refused, but may be partly filled after kFieldDamaged, so it is to be used only
// after null.
const char* DecodeRecord(const std::uint8_t* data, std::size_t size, TInstallRecord& record) {
    if (size > kMaxRecordSize) return kTooLarge;
    // Must come before the comparisons below, which read the whole header and the last bytes
    // without further checks.
    if (size < kHeaderSize + kChecksumSize) return kTooShort;
    if (std::memcmp(data, kSignature, sizeof kSignature) != 0) return kNotARecord;
    TRecordCursor header(data + sizeof kSignature, data + kHeaderSize);
    // Each Number call moves the cursor, so the order of these tests is the order of the fields.
    if (header.Number(2) != kVersion || header.Number(2) != 0) return kOtherVersion;
    if (header.Number(4) != size) return kSizeDiffers;
    const std::size_t body = size - kChecksumSize;
    // The checksum covers all but itself: in a record of 100 bytes, the first 96.
    if (runtime::Crc32(data, body) != TRecordCursor(data + body, data + size).Number(4)) return kChecksumDiffers;

    TRecordCursor in(data + kHeaderSize, data + body);
    record = TInstallRecord{};
    // No check after each text: a failure sticks, the later reads give nothing, and the test at
    // the end catches it.
    for (std::string* text : {&record.productId, &record.title, &record.version, &record.folder}) in.Text(*text);
    const std::size_t files = in.Count(kSmallestFile);
    for (std::size_t i = 0; i < files && !in.Failed(); ++i) {
        TRecordedFile file;
        const std::uint32_t kind = in.Number(1);
        const auto flags = static_cast<std::uint8_t>(in.Number(1));
        file.size = in.Number(4);
        file.crc = in.Number(4);
        in.Text(file.name);
        in.Text(file.backup);
        // Tested before the cast, so that no value outside the enumeration gets in. A read that
        // failed gives kind 0 and leaves here too.
        if (kind < 1 || kind > 4) return kFieldDamaged;
        file.kind = static_cast<TFileKind>(kind);
        file.created = file.kind == TFileKind::Written && (flags & kFlagCreated) != 0;
        file.replaced = (flags & kFlagBackedUp) != 0 ? TReplaced::BackedUp
                        : (flags & kFlagErased) != 0 ? TReplaced::Erased
                                                     : TReplaced::Nothing;
        if (!in.Failed() && !FileMakesSense(file, flags)) return kFieldDamaged;
        record.files.push_back(std::move(file));
    }
    const std::size_t folders = in.Count(kSmallestFolder);
    for (std::size_t i = 0; i < folders && !in.Failed(); ++i) {
        record.folders.emplace_back();
        if (in.Text(record.folders.back()) && record.folders.back().empty()) in.Fail();
    }
    const std::size_t shortcuts = in.Count(kSmallestShortcut);
    for (std::size_t i = 0; i < shortcuts && !in.Failed(); ++i) {
        TRecordedShortcut shortcut;
        in.Text(shortcut.link);
        in.Text(shortcut.target);
        // After a failed read the link is empty, which fails this test as well.
        if (!EndsWithLnk(shortcut.link) || shortcut.target.empty()) in.Fail();
        record.shortcuts.push_back(std::move(shortcut));
    }
    // Bytes left over after the last list count as damage, even though every field was readable.
    if (in.Failed() || !in.AtEnd()) return kFieldDamaged;
    return nullptr;
}

// ---- on the disk ----

TRecordReading ReadRecord(runtime::IFileSystem& fs, const std::string& folder) {
    TRecordReading reading;
    std::string path = WithBackslash(folder);
    path += kRecordFile;
    if (!fs.FileExists(path)) return reading;
    // Damaged is assumed from here on, so each early return below needs only its problem; a
    // missing file has already returned with the initial state.
    reading.state = TRecordState::Damaged;
    const std::unique_ptr<runtime::TFileStream> file =
        fs.OpenFileStream(path, runtime::FileAccess::Read, runtime::FileShare::Read);
    if (!file) {
        reading.problem = kUnreadable;
        return reading;
    }
    const std::int32_t size = file->Size();
    // Checked before the buffer is allocated, so that a huge file costs no memory.
    if (size < 0 || static_cast<std::size_t>(size) > kMaxRecordSize) {
        reading.problem = kTooLarge;
        return reading;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::int32_t read = 0;
    // A read may give fewer bytes than asked for, hence the loop; a file that ends early is caught
    // by the comparison after it.
    while (read < size) {
        const std::int32_t n = file->Read(bytes.data() + read, size - read);
        if (n <= 0) break;
        read += n;
    }
    if (read != size) {
        reading.problem = kUnreadable;
        return reading;
    }
    reading.problem = DecodeRecord(bytes.data(), bytes.size(), reading.record);
    if (reading.problem == nullptr) reading.state = TRecordState::Read;
    return reading;
}

ERecordNotSaved::ERecordNotSaved(const std::string& path, std::uint32_t error)
    : Exception("The installation record ", path, " could not be saved: ", runtime::EInOutError::MessageFor(error)) {}

// Writes the data under newName and then puts it in the place of name, so the old file stays whole
// until the new one is complete. On false, error holds the reason and the new file has been asked
// to go.
bool PutFileIn(runtime::IFileSystem& fs, const runtime::TFolder& held, const char* newName, const char* name,
               const void* data, std::size_t size, std::uint32_t& error) {
    // What an earlier save left when it was cut short gives way (a link there goes itself).
    if (fs.ReadAttributesIn(held, newName) >= 0 || fs.IsLinkIn(held, newName)) {
        fs.ChangeAttributesIn(held, newName, runtime::kAttrNormal);
        fs.EraseFileIn(held, newName);
    }
    std::unique_ptr<runtime::TFileStream> file = fs.CreateNewFileIn(held, newName);
    if (!file) return error = fs.LastError(), false;
    const auto* bytes = static_cast<const char*>(data);
    const auto total = static_cast<std::int32_t>(size);
    std::int32_t written = 0;
    // n starts at 1 only to enter the loop. A result of 0 or less ends it with written short of
    // total, which the next line takes as failure.
    for (std::int32_t n = 1; written < total && n > 0; written += n) n = file->Write(bytes + written, total - written);
    // A short write for which the system gives no error is reported as a full disk, so that a
    // failure never carries error 0.
    error = written == total ? 0 : fs.LastError() != 0 ? fs.LastError() : runtime::kErrorDiskFull;
    // Closed before the replacement, as Windows can refuse to rename a file that is still open.
    file.reset();
    if (error == 0) {
        // A read-only old file would not be replaced.
        const std::int64_t old = fs.ReadAttributesIn(held, name);
        if (old >= 0 && (old & runtime::kAttrReadOnly) != 0) fs.ChangeAttributesIn(held, name, runtime::kAttrNormal);
        if (fs.ReplaceFileIn(held, newName, name)) return true;
        error = fs.LastError();
    }
    // Reached after a failed write or replacement. The error was taken before, because this call
    // may change the last one.
    fs.EraseFileIn(held, newName);
    return false;
}


void SaveRecord(runtime::IFileSystem& fs, const std::string& folder, const TInstallRecord& record) {
    const std::string slash = WithBackslash(folder);
    const std::unique_ptr<runtime::TFolder> held = fs.OpenFolder(nullptr, slash, false);
    std::uint32_t error = held ? 0 : fs.LastError();
    const std::string bytes = EncodeRecord(record);
    // The order matters: held is dereferenced only when the folder was opened; otherwise error
    // still has the reason from OpenFolder.
    if (!held || !PutFileIn(fs, *held, kNewRecordFile, kRecordFile, bytes.data(), bytes.size(), error))
        throw ERecordNotSaved(slash + kRecordFile, error);
}

namespace {

TFileDigest DigestOf(runtime::TStream& file) {
    runtime::TCrc32 sum;
    std::vector<std::uint8_t> block(65536);
    TFileDigest digest;
    for (;;) {
        // Read in blocks, so that a large file is never in memory as a whole.
        const std::int32_t n = file.Read(block.data(), static_cast<std::int32_t>(block.size()));
        if (n <= 0) break;
        sum.Update(block.data(), static_cast<std::size_t>(n));
        digest.size += static_cast<std::uint32_t>(n);
    }
    digest.crc = sum.Value();
    return digest;
}

std::unique_ptr<runtime::TFileStream> OpenToRead(runtime::IFileSystem& fs, const std::string& path,
                                                 std::uint32_t* error) {
    std::unique_ptr<runtime::TFileStream> file =
        fs.OpenFileStream(path, runtime::FileAccess::Read, runtime::FileShare::ReadWrite);
    // The error is written only on failure; callers that do not want it pass null.
    if (!file && error != nullptr) *error = fs.LastError();
    return file;
}

}  // namespace

bool DigestFile(runtime::IFileSystem& fs, const std::string& path, TFileDigest& digest, std::uint32_t* error) {
    const std::unique_ptr<runtime::TFileStream> file = OpenToRead(fs, path, error);
    // On failure the caller's digest stays as it was.
    if (file) digest = DigestOf(*file);
    return file != nullptr;
}

// Goes from the cheapest test to the dearest: existence, opening, size, then the whole content.
// The error is set only with Unreadable.
TFileMatch MatchFile(runtime::IFileSystem& fs, const std::string& path, std::uint32_t size, std::uint32_t crc,
                     std::uint32_t* error) {
    if (!fs.FileExists(path)) return TFileMatch::Missing;
    const std::unique_ptr<runtime::TFileStream> file = OpenToRead(fs, path, error);
    if (!file) return TFileMatch::Unreadable;
    // A file of another size differs whatever its bytes: not read.
    const std::int32_t actual = file->Size();
    if (actual < 0 || static_cast<std::uint32_t>(actual) != size) return TFileMatch::Changed;
    const TFileDigest digest = DigestOf(*file);
    // The size is compared again because DigestOf also stops at a failed read, and then its digest
    // covers only part of the file.
    return digest.size == size && digest.crc == crc ? TFileMatch::Same : TFileMatch::Changed;
}

}  // namespace app
