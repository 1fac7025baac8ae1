// Under Wine: images that the writer made are images the system loads. The probe is
// rewritten with a new RCDATA, a larger archive, a new icon group and a new version
// resource; the system's resource functions give the new bytes, and the rewritten probe
// runs and finds its own resources.
#include <windows.h>

#include <gtest/gtest.h>

#include "pe_test_support.h"
#include "tests/support/win32_files.h"
#include "tools/pe/pe_resources.h"

namespace pe_test {
namespace {

using test_support::ReadWholeFile;
using test_support::TempFolder;
using test_support::WriteWholeFile;

// The probe as this build linked it, beside the test program.
std::string BuiltProbe() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    folder.resize(folder.find_last_of('\\') + 1);
    const std::optional<std::string> bytes = ReadWholeFile(folder + "pe_probe.exe");
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or("");
}

// Every UTF-16 "1.0" as "2.0": the version resource's ProductVersion.
std::string NewVersion(std::string version) {
    const std::string from("1\0.\0" "0\0", 6);
    for (std::size_t at = 0; (at = version.find(from, at)) != std::string::npos; at += 6) version[at] = '2';
    return version;
}

std::string Icon() {
    std::string ico(6 + 16, '\0');
    Set16(ico, 2, 1);
    Set16(ico, 4, 1);
    ico[6] = 8;
    ico[7] = 8;
    Set16(ico, 6 + 4, 1);
    Set16(ico, 6 + 6, 32);
    Set32(ico, 6 + 8, 300);
    Set32(ico, 6 + 12, 22);
    for (int i = 0; i < 300; ++i) ico += static_cast<char>(i);
    return ico;
}

struct TRewritten {
    std::string extra = std::string(1000, 'e') + "end";
    std::string archive;
    std::string version;
    std::string file;
};

TRewritten Rewrite(const TempFolder& folder) {
    TRewritten r;
    const pe::TImage image = pe::TImage::Read(BuiltProbe(), "pe_probe.exe");
    pe::TResourceSet set(image.Resources());
    for (int i = 0; i < 300000; ++i) r.archive += static_cast<char>(i % 253);
    r.version = NewVersion(set.Find(pe::Id(pe::kRtVersion), pe::Id(1))->data);
    set.Put(pe::Id(pe::kRtRcData), pe::Name("EXTRA"), r.extra);
    set.Put(pe::Name("ARCHIVE"), pe::Name("DATA"), r.archive);
    set.Put(pe::Id(pe::kRtVersion), pe::Id(1), r.version);
    set.PutIconGroup(pe::Id(1), Icon());
    r.file = folder.Path() + "rewritten.exe";
    WriteWholeFile(r.file, pe::WithResources(image, set));
    return r;
}

std::string ResourceOf(HMODULE module, const char* name, const char* type) {
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr) return "(not found)";
    const void* bytes = LockResource(LoadResource(module, found));
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

TEST(PeWin32, TheSystemReadsTheRewrittenResources) {
    TempFolder folder;
    const TRewritten r = Rewrite(folder);
    HMODULE module = LoadLibraryExA(r.file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(ResourceOf(module, "EXTRA", MAKEINTRESOURCEA(10)), r.extra);
    EXPECT_EQ(ResourceOf(module, "extra", MAKEINTRESOURCEA(10)), r.extra);
    EXPECT_EQ(ResourceOf(module, "DATA", "ARCHIVE"), r.archive);
    EXPECT_EQ(ResourceOf(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)), r.version);
    EXPECT_EQ(ResourceOf(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(3)), Icon().substr(22));
    EXPECT_EQ(ResourceOf(module, MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(3)), "(not found)");  // the old icons are gone
    EXPECT_EQ(ResourceOf(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)).size(), 6u + 14);
    FreeLibrary(module);

    // The version resource as the Explorer reads it.
    DWORD ignored = 0;
    std::string info(GetFileVersionInfoSizeA(r.file.c_str(), &ignored), '\0');
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoA(r.file.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    char* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904E4\\ProductVersion",
                               reinterpret_cast<void**>(&value), &length));
    EXPECT_STREQ(value, "2.0");
}

TEST(PeWin32, ASetupWithANewArchiveAndProductIsReadByTheSystem) {
    // The real setup, linked for size with its own section layout: .rsrc, then .reloc.
    const std::optional<std::string> setup = ReadWholeFile(KIRV_SETUP_EXE);
    ASSERT_TRUE(setup.has_value()) << KIRV_SETUP_EXE;
    const pe::TImage image = pe::TImage::Read(*setup, "setup.exe");
    pe::TResourceSet set(image.Resources());
    const std::string archive(1 << 20, 'k');
    const std::string product("Other 1.0\0", 10);
    set.Put(pe::Name("ARCHIVE"), pe::Name("DATA"), archive);
    set.Put(pe::Id(pe::kRtRcData), pe::Name("PRODUCT"), product);
    TempFolder folder;
    const std::string file = folder.Path() + "setup.exe";
    WriteWholeFile(file, pe::WithResources(image, set));
    HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(ResourceOf(module, "DATA", "ARCHIVE"), archive);
    EXPECT_EQ(ResourceOf(module, "PRODUCT", MAKEINTRESOURCEA(10)), product);
    const pe::TResourceEntry* uninstaller = image.Find(pe::Id(pe::kRtRcData), pe::Name("UNINSTALLER"));
    ASSERT_NE(uninstaller, nullptr);
    EXPECT_EQ(ResourceOf(module, "UNINSTALLER", MAKEINTRESOURCEA(10)), image.Data(*uninstaller));
    FreeLibrary(module);
}

// Runs the program with the command line; its exit code.
DWORD RunProgram(const std::string& file, const std::string& arguments) {
    std::string line = "\"" + file + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 1000 + GetLastError();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(PeWin32, TheRewrittenProgramRunsAndFindsItsOwnResources) {
    TempFolder folder;
    const TRewritten r = Rewrite(folder);
    EXPECT_EQ(RunProgram(r.file, "ARCHIVE DATA " + Fnv1a(r.archive)), 0u);
    EXPECT_EQ(RunProgram(r.file, "#10 EXTRA " + Fnv1a(r.extra)), 0u);
    EXPECT_EQ(RunProgram(r.file, "#10 PRODUCT " + Fnv1a(std::string("Probe 1.0\0Probe Setup\0", 22))), 0u) << "an untouched resource";
    // The probe tells a mismatch and a missing resource apart, so the zeros above count.
    EXPECT_EQ(RunProgram(r.file, "ARCHIVE DATA 00000000"), 1u);
    EXPECT_EQ(RunProgram(r.file, "#10 NOSUCH 00000000"), 2u);
}

}  // namespace
}  // namespace pe_test
