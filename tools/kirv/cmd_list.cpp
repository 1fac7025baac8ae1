// kirv list: one line per entry, in archive order, under a header line.
#include <cstdio>

#include "runtime/dos_time.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/entry_names.h"

namespace kirv {

namespace {

constexpr const char* kRowFormat = "%-6s %11s %11s  %-10s %-8s  %-8s  %-4s  %s\n";

}  // namespace

int RunList(const TListOptions& options, TConsole& console) {
    codec::TArchiveCodec codec(runtime::PlatformFileSystem(), runtime::PlatformResources());
    const TOpenedArchive archive = OpenArchive(codec, options.archive);
    std::printf(kRowFormat, "Method", "Size", "Packed", "Date", "Time", "Checksum", "Lock", "Name");
    for (const codec::TArchiveEntry& e : archive.entries) {
        const codec::TEntryHeader& info = e.header;
        const runtime::DosDateTimeParts t = runtime::UnpackDosDateTime(info.DateTime);
        char date[32];
        char time[32];
        char checksum[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(info.Checksum));
        std::printf(kRowFormat, MethodName(info.Method).c_str(), std::to_string(info.ExpandedSize).c_str(),
                    std::to_string(info.CompressedSize).c_str(), date, time, checksum, e.Locked() ? "yes" : "no",
                    Printable(e.name).c_str());
    }
    std::fflush(stdout);
    int status = 0;
    for (const TProblem& p : StructureProblems(archive)) {
        if (p.subject.empty()) console.Error(p.message);
        else console.Error(p.subject, p.message);
        status = 1;
    }
    return status;
}

}  // namespace kirv
