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

// The date and the time share one column of 19 characters ("2001-02-03 04:05:06").
constexpr const char* kRowFormat = "%-6s %11s %11s  %-19s  %-8s  %-4s  %s\n";
constexpr const char* kDateTimeHeading = "Date       Time";
// An archive is outside input: its date-time may hold a month 15 or an hour 31.
constexpr const char* kInvalidDate = "invalid date";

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
    std::printf(kRowFormat, "Method", "Size", "Packed", kDateTimeHeading, "Checksum", "Lock", "Name");
    for (const codec::TArchiveEntry& e : archive.entries) {
        const codec::TEntryHeader& info = e.header;
        char checksum[16];
        std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(info.Checksum));
        std::printf(kRowFormat, MethodName(info.Method).c_str(), std::to_string(info.ExpandedSize).c_str(),
                    std::to_string(info.CompressedSize).c_str(), DateTimeText(info.DateTime).c_str(), checksum,
                    e.Locked() ? "yes" : "no", Printable(platform::NativeName(e.name)).c_str());
        CheckStandardOutput();
    }
    FinishStandardOutput();
    int status = 0;
    for (const TProblem& p : StructureProblems(archive)) {
        if (p.subject.empty()) console.Error(p.message);
        else console.Error(p.subject, p.message);
        status = 1;
    }
    return status;
}

}  // namespace kirv
