// A setup made of the stub the build links (KIRV_TEST_STUB; the cases are skipped in a
// build without one): each resource of the product's identity put in the setup and in the
// uninstaller it carries, the stub's own kept where no identity is given, and the same
// inputs giving the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/kirv/setup_image.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/pe_resources.h"

namespace {

std::string ReadFile(const char* path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path, "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// An .ico file of one 16 x 16 image whose bytes are all `fill`.
std::string Icon(char fill) {
    const std::string image(40 + 16 * 16 * 4 + 16 * 4, fill);
    std::string ico("\0\0\1\0\1\0", 6);
    ico += std::string("\x10\x10\0\0\1\0\x20\0", 8);
    const std::uint32_t size = static_cast<std::uint32_t>(image.size()), offset = 22;
    for (std::uint32_t v : {size, offset})
        for (int i = 0; i < 4; ++i) ico += static_cast<char>(v >> (8 * i));
    return ico + image;
}

std::string Resource(const pe::TImage& image, const pe::TResourceId& type, const pe::TResourceId& name) {
    const pe::TResourceEntry* entry = image.Find(type, name);
    return entry != nullptr ? image.Data(*entry) : std::string();
}

class SetupImage : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = ReadFile(KIRV_TEST_STUB);
        if (bytes_.empty()) GTEST_SKIP() << "no setup stub in this build: " << KIRV_TEST_STUB;
    }
    pe::TImage Stub() const { return pe::TImage::Read(bytes_, "setup-stub.exe"); }

    std::string bytes_;
};

const pe::TResourceId kArchive = pe::Name("ARCHIVE"), kData = pe::Name("DATA");
const pe::TResourceId kRcData = pe::Id(pe::kRtRcData), kFirst = pe::Id(1);

TEST_F(SetupImage, CarriesTheArchiveAndTheIdentityAndGivesTheUninstallerTheSame) {
    const pe::TImage stub = Stub();
    kirv::TSetupIdentity identity;
    identity.product = std::string("Acme\0" "4.1\0", 10);
    identity.version = std::string(92, 'v');
    identity.manifest = "<assembly>asInvoker</assembly>";
    identity.icon = Icon('\x5a');
    const std::string uninstaller =
        kirv::UninstallerImage(pe::TImage::Read(kirv::StubUninstaller(stub), "uninstall-stub.exe"), identity);
    const std::string archive(300000, 'a');
    const std::string setupBytes = kirv::SetupImage(stub, archive, identity, uninstaller);
    EXPECT_EQ(setupBytes, kirv::SetupImage(stub, archive, identity, uninstaller)) << "the same inputs, other bytes";

    const pe::TImage setup = pe::TImage::Read(setupBytes, "setup.exe");
    EXPECT_EQ(Resource(setup, kArchive, kData), archive);
    EXPECT_EQ(Resource(setup, kRcData, pe::Name("UNINSTALLER")), uninstaller);
    const pe::TImage carried = pe::TImage::Read(uninstaller, "Uninstall.exe");
    for (const pe::TImage* image : {&setup, &carried}) {
        SCOPED_TRACE(image->File());
        EXPECT_EQ(Resource(*image, kRcData, pe::Name("PRODUCT")), identity.product);
        EXPECT_EQ(Resource(*image, pe::Id(pe::kRtVersion), kFirst), identity.version);
        EXPECT_EQ(Resource(*image, pe::Id(pe::kRtManifest), kFirst), identity.manifest);
        const std::string group = Resource(*image, pe::Id(pe::kRtGroupIcon), kFirst);
        ASSERT_EQ(group.size(), 6u + 14u) << "one image in the icon group";
        const auto iconId =
            static_cast<std::uint16_t>(static_cast<std::uint8_t>(group[18]) | static_cast<std::uint8_t>(group[19]) << 8);
        EXPECT_EQ(Resource(*image, pe::Id(pe::kRtIcon), pe::Id(iconId)), Icon('\x5a').substr(22));
        EXPECT_EQ(image->Checksum(), pe::ComputeChecksum(image == &setup ? setupBytes : uninstaller,
                                                         image->ChecksumOffset()));
    }
    EXPECT_EQ(Resource(carried, kArchive, kData), "") << "the uninstaller carries no archive";
}

TEST_F(SetupImage, KeepsTheStubsOwnWhereNoIdentityIsGiven) {
    const pe::TImage stub = Stub();
    const pe::TImage setup = pe::TImage::Read(kirv::SetupImage(stub, "archive", {}, ""), "setup.exe");
    for (const pe::TResourceId& type : {pe::Id(pe::kRtManifest), pe::Id(pe::kRtGroupIcon)})
        EXPECT_EQ(Resource(setup, type, kFirst), Resource(stub, type, kFirst)) << type.Text();
    EXPECT_EQ(Resource(setup, kRcData, pe::Name("PRODUCT")), "");
    EXPECT_EQ(setup.Find(kRcData, pe::Name("UNINSTALLER")), nullptr) << "no uninstaller asked for, none carried";
    EXPECT_NE(kirv::StubManifest(stub).find("requireAdministrator"), std::string::npos);
}

TEST_F(SetupImage, ASignedCopyMayAddASignatureAndNothingElse) {
    const pe::TImage stub = Stub();
    const std::string setup = kirv::SetupImage(stub, "archive", {}, "");
    EXPECT_THROW(kirv::CheckSignedCopy("setup.exe", setup, setup), runtime::Exception) << "nothing added";
    std::string changed = setup;
    changed[changed.size() / 2] ^= 1;
    EXPECT_THROW(kirv::CheckSignedCopy("setup.exe", setup, changed), runtime::Exception) << "a byte changed";
}

}  // namespace
