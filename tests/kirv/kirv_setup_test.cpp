// kirv over setup programs, in process: list, test and extract read the archive that a
// setup carries (through a window of the file, also on worker threads), and info prints
// the product it carries. The setups are the probe program of our own build
// (tests/data/pe_probe.exe) with its resources rewritten by the PE writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/product_info.h"
#include "kirv_in_memory.h"
#include "pe_test_support.h"
#include "tools/pe/pe_resources.h"

namespace {

using codec_test::KirvInMemory;

// The probe with its resources changed by `edit`.
std::string EditedProbe(void (*edit)(pe::TResourceSet&)) {
    const pe::TImage image = pe::TImage::Read(pe_test::ProbeImage(), "probe.exe");
    pe::TResourceSet set(image.Resources());
    edit(set);
    return pe::WithResources(image, set);
}

std::string ArchiveOf(const std::string& setup) {
    const pe::TImage image = pe::TImage::Read(setup, "setup.exe");
    return image.Data(*image.Find(pe::Name("ARCHIVE"), pe::Name("DATA")));
}

TEST(KirvSetup, ExtractsTheArchiveASetupCarries) {
    for (const unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(jobs);
        KirvInMemory kirv;
        kirv.jobs = jobs;  // workers open the setup again and read through windows of their own
        EXPECT_EQ(kirv.Extract(codec_test::FromText(pe_test::ProbeImage())), 0) << kirv.AllErrors();
        const std::map<std::string, std::string> files = kirv.Files();
        ASSERT_EQ(files.size(), 3u) << kirv.AllErrors();
        EXPECT_EQ(files.at("C:\\TARGET\\DOCS\\GUIDE.TXT").size(), 120u);
        EXPECT_EQ(files.at("C:\\TARGET\\README.TXT").size(), 300u);
    }
}

TEST(KirvSetup, ReadsNoFurtherThanTheArchivesResource) {
    // The archive cut short inside its last entry: the bytes after it in the file (the
    // relocations) are no part of it.
    const std::string setup = EditedProbe([](pe::TResourceSet& set) {
        std::string archive = set.Find(pe::Name("ARCHIVE"), pe::Name("DATA"))->data;
        archive.resize(archive.size() - 20);
        set.Put(pe::Name("ARCHIVE"), pe::Name("DATA"), archive);
    });
    KirvInMemory kirv;
    EXPECT_EQ(kirv.Extract(codec_test::FromText(setup)), 1);
    EXPECT_TRUE(kirv.Reported("docs\\guide.txt")) << kirv.AllErrors();
    EXPECT_EQ(kirv.Files().count("C:\\TARGET\\DOCS\\GUIDE.TXT"), 0u);
}

TEST(KirvSetup, RefusesAProgramWithoutAnArchiveAndADamagedOne) {
    struct TCase {
        std::string bytes, message;
    };
    const TCase cases[] = {
        {EditedProbe([](pe::TResourceSet& set) { set.Remove(pe::Name("ARCHIVE"), pe::Name("DATA")); }),
         "C:\\IN.KIRV: is a program without an ARCHIVE/DATA resource (no setup's archive to read)"},
        {pe_test::ProbeImage().substr(0, 300),
         std::string("C:\\IN.KIRV: ") + pe::reason::kOptionalHeaderShort},
        {"MZ", std::string("C:\\IN.KIRV: ") + pe::reason::kTooSmall},
    };
    for (const TCase& c : cases) {
        KirvInMemory kirv;
        EXPECT_EQ(kirv.Extract(codec_test::FromText(c.bytes)), 1);
        EXPECT_TRUE(kirv.Reported(c.message)) << kirv.AllErrors();
        EXPECT_TRUE(kirv.Files().empty());
    }
}

// kirv ARGS... over a file of the real file system; its standard output and errors.
struct TRun {
    int status;
    std::string out;
    std::vector<std::string> errors;
};

TRun RunKirv(const std::vector<std::string>& args) {
    TRun run{};
    kirv::TConsole console([&](const std::string& line) { run.errors.push_back(line); });
    std::vector<const char*> argv{"kirv"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    run.status = kirv::RunCommandLine(static_cast<int>(argv.size()), argv.data(), console, nullptr);
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

class KirvInfo : public testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
        return path_.string();
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("kirv-info-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".exe");
};

// A vendor's product in the PRODUCT resource (with a Windows-1252 letter), signed.
std::string VendorSetup() {
    std::string setup = EditedProbe([](pe::TResourceSet& set) {
        app::TProductInfo info;
        info.Title = "Acme Caf\xE9 3.1";
        info.Caption = "Acme Caf\xE9 Setup";
        info.Version = "3.1";
        info.Publisher = "Acme Ltd.";
        info.Destination = "{LocalAppData}\\Programs\\Acme";
        info.Id = "AcmeCafe";
        info.Scope = app::kScopeUser;
        info.Url = "https://acme.example/";
        set.Put(pe::Id(pe::kRtRcData), pe::Name("PRODUCT"), app::EncodeProductInfo(info));
        set.Put(pe::Id(pe::kRtRcData), pe::Name("UNINSTALLER"), "MZ");
    });
    const pe::TImage image = pe::TImage::Read(setup, "setup.exe");
    const auto table = static_cast<std::uint32_t>(setup.size());
    setup += std::string(16, '\x01');
    pe_test::Set32(setup, static_cast<std::size_t>(image.Offsets().directories) + 8 * 4, table);
    pe_test::Set32(setup, static_cast<std::size_t>(image.Offsets().directories) + 8 * 4 + 4, 16);
    return setup;
}

TEST_F(KirvInfo, PrintsTheProductASetupCarries) {
    const TRun run = RunKirv({"info", Write(VendorSetup())});
    EXPECT_EQ(run.status, 0);
#ifdef _WIN32
    const std::string cafe = "Caf\xE9";  // kirv.exe gives the ANSI bytes as they are
#else
    const std::string cafe = "Caf\xC3\xA9";
#endif
    EXPECT_EQ(run.out, "name: Acme " + cafe + "\ntitle: Acme " + cafe +
                           " 3.1\nversion: 3.1\nproduct-version: 1.0\ncompany: Acme Ltd.\nfolder: {LocalAppData}\\Programs\\Acme\n"
                           "id: AcmeCafe\nscope: user\nurl: https://acme.example/\nproduct: resource\n"
                           "entries: 3\nsize: 420\nuninstaller: yes\nsigned: yes\n");
    // The signature's table is no part of the archive: list still reads it.
    EXPECT_EQ(RunKirv({"list", "-n", path_.string()}).out, "readme.txt\nempty.dat\ndocs\\guide.txt\n");
}

TEST_F(KirvInfo, GivesTheSamplesValuesWithoutAProductResource) {
    const TRun run = RunKirv(
        {"info", Write(EditedProbe([](pe::TResourceSet& set) { set.Remove(pe::Id(pe::kRtRcData), pe::Name("PRODUCT")); }))});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "name: Quillon\ntitle: Quillon 2.03\nversion: 2.03\nproduct-version: 1.0\ncompany: Kestrova, Inc.\n"
                       "folder: C:\\Program Files\\Quillon\nid: Quillon\nscope: machine\nurl: \n"
                       "product: sample (no PRODUCT resource)\nentries: 3\nsize: 420\nuninstaller: no\nsigned: no\n");
}

TEST_F(KirvInfo, RefusesAnArchiveThatNoProgramCarries) {
    const std::string archive = ArchiveOf(pe_test::ProbeImage());
    const TRun run = RunKirv({"info", Write(archive)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_NE(run.errors[0].find(path_.string() + ": is an archive, not a setup program"), std::string::npos)
        << run.errors[0];
}

}  // namespace
