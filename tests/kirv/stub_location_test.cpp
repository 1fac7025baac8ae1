// Where kirv finds the setup stub: installed beside it (../share/kirv) or, in the build
// tree, in its own folder; and an installed tree moved elsewhere finds it there. This
// program has its own main: started as `PROGRAM --print-installed-stub` it prints what
// InstalledStub() finds for itself, so that a copy of it put in an installed tree's bin/
// (here, and by tests/kirv/check-install) asks as an installed kirv would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_names.h"
#include "tools/kirv/platform.h"
#include "tools/kirv/stub_location.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrintOption = "--print-installed-stub";

// A folder of its own under the temporary folder, removed with the object.
class TScratch {
public:
    explicit TScratch(const std::string& name)
        : root_(fs::temp_directory_path() / (name + "-" + std::to_string(kirv::platform::ProcessId()))) {
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~TScratch() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // A path below the folder, given with '/', in the platform's own form.
    std::string Path(const std::string& relative) const { return (root_ / fs::path(relative).make_preferred()).string(); }
    void File(const std::string& relative, const std::string& bytes = "MZ") const {
        fs::create_directories(fs::path(Path(relative)).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << bytes;
    }
    void Folder(const std::string& relative) const { fs::create_directories(Path(relative)); }

private:
    fs::path root_;
};

struct LookupRow {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::string executable;
    std::string found;  // empty: none
};

using test_support::PrintTo;
using test_support::RowName;

class StubLookup : public ::testing::TestWithParam<LookupRow> {};

TEST_P(StubLookup, FindsTheStubOfTheTreeTheToolIsIn) {
    const LookupRow& row = GetParam();
    TScratch scratch("kirv-stub-lookup");
    for (const std::string& f : row.files) scratch.File(f);
    for (const std::string& f : row.folders) scratch.Folder(f);
    const std::string found = kirv::InstalledStubFor(scratch.Path(row.executable));
    if (row.found.empty()) {
        EXPECT_EQ(found, "");
    } else {
        ASSERT_NE(found, "");
        EXPECT_TRUE(fs::equivalent(found, scratch.Path(row.found))) << found;
    }
}

const LookupRow kLookups[] = {
    {"installed tree", {"usr/share/kirv/setup-stub.exe"}, {}, "usr/bin/kirv", "usr/share/kirv/setup-stub.exe"},
    {"build tree, beside the tool", {"tools/kirv/setup-stub.exe"}, {}, "tools/kirv/kirv", "tools/kirv/setup-stub.exe"},
    {"both, the installed one first",
     {"usr/share/kirv/setup-stub.exe", "usr/bin/setup-stub.exe"}, {}, "usr/bin/kirv", "usr/share/kirv/setup-stub.exe"},
    {"none", {}, {"usr/share/kirv"}, "usr/bin/kirv", ""},
    {"a stub elsewhere in share is not the installed one", {"usr/share/setup-stub.exe", "usr/kirv/setup-stub.exe"}, {},
     "usr/bin/kirv", ""},
    {"a folder of the stub's name is passed over",
     {"usr/bin/setup-stub.exe"}, {"usr/share/kirv/setup-stub.exe"}, "usr/bin/kirv", "usr/bin/setup-stub.exe"},
    {"the tool's folder named with a dot", {"usr/share/kirv/setup-stub.exe"}, {"usr/bin"}, "usr/bin/./kirv",
     "usr/share/kirv/setup-stub.exe"},
    {"the tool's folder named through dot dot", {"usr/share/kirv/setup-stub.exe"}, {"usr/bin"}, "usr/bin/../bin/kirv",
     "usr/share/kirv/setup-stub.exe"},
};
INSTANTIATE_TEST_SUITE_P(Layouts, StubLookup, ::testing::ValuesIn(kLookups), RowName());

TEST(StubLookup, NamesTheInstalledStubWithoutDotDot) {
    TScratch scratch("kirv-stub-name");
    scratch.File("prefix/share/kirv/setup-stub.exe");
    EXPECT_EQ(kirv::InstalledStubFor(scratch.Path("prefix/bin/kirv")), scratch.Path("prefix/share/kirv/setup-stub.exe"));
}

TEST(StubLookup, ThisProgramKnowsItsOwnPath) {
    const std::string self = kirv::platform::ExecutablePath();
    ASSERT_NE(self, "");
    EXPECT_EQ(kirv::platform::Inspect(self).kind, kirv::platform::PathKind::File);
    EXPECT_EQ(fs::path(self).stem().string(), "kirv_stub_location_tests");
}

#ifndef _WIN32
// What a copy of this program at `program` finds as its stub.
std::string AskCopy(const std::string& program) {
    const std::string command = "'" + program + "' " + kPrintOption;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "(popen failed)";
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int status = ::pclose(pipe);
    if (status != 0) return "(exit status " + std::to_string(status) + ")";
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(InstalledStub, FollowsAnInstalledTreeThatIsMoved) {
    TScratch scratch("kirv-stub-moved");
    scratch.File("prefix/share/kirv/setup-stub.exe");
    fs::create_directories(scratch.Path("prefix/bin"));
    fs::copy_file(kirv::platform::ExecutablePath(), scratch.Path("prefix/bin/kirv"));
    EXPECT_EQ(AskCopy(scratch.Path("prefix/bin/kirv")), scratch.Path("prefix/share/kirv/setup-stub.exe"));

    fs::rename(scratch.Path("prefix"), scratch.Path("moved"));
    EXPECT_EQ(AskCopy(scratch.Path("moved/bin/kirv")), scratch.Path("moved/share/kirv/setup-stub.exe"));

    // Started through a link elsewhere, the tool still finds the stub of its own tree.
    fs::create_directories(scratch.Path("links"));
    fs::create_symlink(scratch.Path("moved/bin/kirv"), scratch.Path("links/kirv"));
    EXPECT_EQ(AskCopy(scratch.Path("links/kirv")), scratch.Path("moved/share/kirv/setup-stub.exe"));

    fs::remove(scratch.Path("moved/share/kirv/setup-stub.exe"));
    EXPECT_EQ(AskCopy(scratch.Path("moved/bin/kirv")), "");
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kPrintOption) == 0) {
        std::printf("%s\n", kirv::InstalledStub().c_str());
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
