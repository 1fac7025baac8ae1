// Against a real signer (osslsigncode, when the machine has it): UnsignedContent is the
// same before and after a signature, and the writer makes an unsigned image of a signed
// one. Natively only: the signer is a program of the build machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "pe_test_support.h"
#include "tools/pe/pe_resources.h"

namespace pe_test {
namespace {

namespace fs = std::filesystem;

std::string Load(const fs::path& path) {
    std::string bytes(fs::exists(path) ? fs::file_size(path) : 0, '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

class PeSigning : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v osslsigncode >/dev/null && command -v openssl >/dev/null") != 0)
            GTEST_SKIP() << "no osslsigncode or openssl";
        fs::create_directories(dir_);
        const std::string make = "cd '" + dir_.string() +
                                 "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem"
                                 " -days 2 -subj /CN=kirv-test >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The bytes signed with a fresh self-signed certificate.
    std::string Sign(const std::string& bytes) {
        std::ofstream(dir_ / "in.exe", std::ios::binary) << bytes;
        fs::remove(dir_ / "out.exe");
        const std::string sign = "cd '" + dir_.string() +
                                 "' && osslsigncode sign -certs cert.pem -key key.pem -h sha256 -in in.exe -out out.exe"
                                 " >/dev/null 2>&1";
        EXPECT_EQ(std::system(sign.c_str()), 0);
        return Load(dir_ / "out.exe");
    }

    fs::path dir_ = fs::temp_directory_path() / ("kirv-pe-signing-" + std::to_string(::getpid()));
};

TEST_F(PeSigning, UnsignedContentIsTheSameBeforeAndAfterASignature) {
    // The probe, and an image the writer made (a setup before it is signed).
    const pe::TImage probe = pe::TImage::Read(ProbeImage(), "probe.exe");
    pe::TResourceSet set(probe.Resources());
    set.Put(pe::Name("ARCHIVE"), pe::Name("DATA"), std::string(12345, 'a'));
    for (const std::string& before : {ProbeImage(), pe::WithResources(probe, set)}) {
        const std::string after = Sign(before);
        const pe::TImage image = pe::TImage::Read(after, "signed.exe");
        ASSERT_TRUE(image.Signed());
        EXPECT_EQ(pe::ComputeChecksum(after, image.ChecksumOffset()), image.Checksum()) << "the signer's checksum";
        EXPECT_EQ(pe::UnsignedContent(after), pe::UnsignedContent(before));
        // Rewritten, the signed image is unsigned again, and as the unsigned one rewritten.
        const std::string rewritten = pe::WithResources(image, pe::TResourceSet(image.Resources()));
        EXPECT_FALSE(pe::TImage::Read(rewritten, "rewritten.exe").Signed());
        const pe::TImage unsignedImage = pe::TImage::Read(before, "unsigned.exe");
        EXPECT_EQ(rewritten, pe::WithResources(unsignedImage, pe::TResourceSet(unsignedImage.Resources())));
    }
}

}  // namespace
}  // namespace pe_test
