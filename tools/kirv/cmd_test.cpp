// kirv test: expands every entry into a sink that keeps nothing and checks it.
#include <cstdio>

#include "runtime/exception.h"
#include "tools/kirv/archive_file.h"
#include "tools/kirv/commands.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/streams.h"

namespace kirv {

int RunTest(const TTestOptions& options, TConsole& console) {
    codec::TArchiveCodec codec(runtime::PlatformFileSystem(), runtime::PlatformResources());
    codec.Key = options.key;
    codec.OnShowProgress = codec::TShowProgressEvent::Of<&TConsole::ItemPercent>(&console);
    TOpenedArchive archive = OpenArchive(codec, options.archive);

    int failed = 0;
    for (const TProblem& p : StructureProblems(archive)) {
        if (p.subject.empty()) console.Error(p.message);
        else console.Error(p.subject, p.message);
        ++failed;
    }
    std::int64_t total = 0;
    for (const codec::TArchiveEntry& e : archive.entries) total += e.header.CompressedSize > 0 ? e.header.CompressedSize : 0;
    console.BeginJob(total);
    int bad = 0;
    for (const codec::TArchiveEntry& e : archive.entries) {
        console.BeginItem(e.header.CompressedSize > 0 ? e.header.CompressedSize : 0, platform::NativeName(e.name));
        if (const char* reason = UnexpandableReason(e.header)) {
            console.Error(platform::NativeName(e.name), std::string("cannot be tested: ") + reason);
            ++bad;
            continue;
        }
        try {
            TSummingStream sink;
            ExpandChecked(archive, e, sink, codec.Key);
        } catch (const runtime::Exception& ex) {
            console.Error(platform::NativeName(e.name), ex.Message());
            ++bad;
        }
    }
    console.EndJob();
    const auto count = static_cast<int>(archive.entries.size());
    if (!console.Quiet()) std::printf("%d entries tested, %d failed\n", count, bad);
    return failed + bad > 0 ? 1 : 0;
}

}  // namespace kirv
