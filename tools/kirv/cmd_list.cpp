// kirv list: one line per entry, in archive order, under a header line.
#include <cstdio>

#include "runtime/dos_time.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/streams.h"

namespace kirv {

namespace {

// The date and the time share one column of 19 characters ("2001-02-03 04:05:06"). The
// long form adds the method before and the attributes, checksum and lock after them.
constexpr const char* kTableFormat = "%11s %11s %6s  %-19s  %s\n";
constexpr const char* kLongFormat = "%-6s %11s %11s %6s  %-19s  %-4s  %-8s  %-4s  %s\n";
constexpr const char* kDateTimeHeading = "Date       Time";
// An archive is outside input: its date-time may hold a month 15 or an hour 31.
constexpr const char* kInvalidDate = "invalid date";

// Packed size as a share of the expanded size; "-" for an empty entry.
std::string RatioText(std::int64_t packed, std::int64_t expanded) {
    if (expanded <= 0 || packed < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", 100.0 * static_cast<double>(packed) / static_cast<double>(expanded));
    return text;
}

// Read-only, hidden, system and archive, each its letter or '-'.
std::string AttributeText(std::uint32_t attributes) {
    std::string text = "----";
    if ((attributes & runtime::kAttrReadOnly) != 0) text[0] = 'R';
    if ((attributes & runtime::kAttrHidden) != 0) text[1] = 'H';
    if ((attributes & runtime::kAttrSystem) != 0) text[2] = 'S';
    if ((attributes & runtime::kAttrArchive) != 0) text[3] = 'A';
    return text;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Whether the parts name a moment that exists: months 1-12, days within the month,
// hours 0-23, minutes and seconds 0-59. (Years are 1980-2107 by construction.)
bool IsRealMoment(const runtime::DosDateTimeParts& t) {
    static constexpr int kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.month < 1 || t.month > 12 || t.day < 1) return false;
    const int days = kDaysIn[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
    return t.day <= days && t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

std::string DateTimeText(std::uint32_t dosDateTime) {
    const runtime::DosDateTimeParts t = runtime::UnpackDosDateTime(dosDateTime);
    if (!IsRealMoment(t)) return kInvalidDate;
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

}  // namespace

int RunList(const TListOptions& options, TConsole& console) {
    codec::TArchiveCodec codec(runtime::PlatformFileSystem(), runtime::PlatformResources());
    const TOpenedArchive archive = OpenArchive(codec, options.archive);
    const TSelection selection(options.names, archive.entries, console);
    const bool isLong = options.form == TListForm::Long;
    if (options.form != TListForm::Names) {
        if (isLong) std::printf(kLongFormat, "Method", "Size", "Packed", "Ratio", kDateTimeHeading, "Attr", "Checksum", "Lock", "Name");
        else std::printf(kTableFormat, "Size", "Packed", "Ratio", kDateTimeHeading, "Name");
    }
    std::int64_t expanded = 0;
    std::int64_t packed = 0;
    std::size_t listed = 0;
    for (const codec::TArchiveEntry& e : archive.entries) {
        if (!selection.Selects(e)) continue;
        ++listed;
        const codec::TEntryHeader& info = e.header;
        const std::string name = Printable(platform::NativeName(e.name));
        expanded += info.ExpandedSize;
        packed += info.CompressedSize;
        if (options.form == TListForm::Names) {
            std::printf("%s\n", name.c_str());
        } else if (isLong) {
            char checksum[16];
            std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(info.Checksum));
            std::printf(kLongFormat, MethodName(info.Method).c_str(), std::to_string(info.ExpandedSize).c_str(),
                        std::to_string(info.CompressedSize).c_str(),
                        RatioText(info.CompressedSize, info.ExpandedSize).c_str(), DateTimeText(info.DateTime).c_str(),
                        AttributeText(e.FileAttributes()).c_str(), checksum, e.Locked() ? "yes" : "no", name.c_str());
        } else {
            std::printf(kTableFormat, std::to_string(info.ExpandedSize).c_str(), std::to_string(info.CompressedSize).c_str(),
                        RatioText(info.CompressedSize, info.ExpandedSize).c_str(), DateTimeText(info.DateTime).c_str(),
                        name.c_str());
        }
        CheckStandardOutput();
    }
    // The totals under the columns, and the number of entries in the name's place.
    if (options.form != TListForm::Names) {
        const std::string count = std::to_string(listed) + (listed == 1 ? " entry" : " entries");
        if (isLong)
            std::printf(kLongFormat, "", std::to_string(expanded).c_str(), std::to_string(packed).c_str(),
                        RatioText(packed, expanded).c_str(), "", "", "", "", count.c_str());
        else
            std::printf(kTableFormat, std::to_string(expanded).c_str(), std::to_string(packed).c_str(),
                        RatioText(packed, expanded).c_str(), "", count.c_str());
    }
    FinishStandardOutput();
    int status = selection.Unmatched() ? 1 : 0;
    for (const TProblem& p : StructureProblems(archive)) {
        if (p.subject.empty()) console.Error(p.message);
        else console.Error(p.subject, p.message);
        status = 1;
    }
    return status;
}

}  // namespace kirv
