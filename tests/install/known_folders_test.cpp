// The known folders of a product's folder resolved over a lookup of the test's, and the
// folder that the destination panel and the silent installation propose.
#include <gtest/gtest.h>

#include <string>

#include "app/known_folders.h"

namespace {

class Folders final : public app::IKnownFolders {
public:
    std::string programFiles = "C:\\Program Files (x86)";
    std::string localAppData = "C:\\users\\Ann\\AppData\\Local";
    std::string Path(app::TKnownFolder folder) override {
        return folder == app::TKnownFolder::ProgramFiles ? programFiles : localAppData;
    }
};

TEST(KnownFolders, ResolvedWhereThePathBeginsWithOne) {
    struct Case {
        const char* path;
        const char* resolved;
    };
    const Case cases[] = {
        {"{ProgramFiles}\\Acme\\Photo", "C:\\Program Files (x86)\\Acme\\Photo"},
        {"{LocalAppData}\\Programs\\Acme", "C:\\users\\Ann\\AppData\\Local\\Programs\\Acme"},
        {"{ProgramFiles}", "C:\\Program Files (x86)"},
        {"C:\\Program Files\\Quillon", "C:\\Program Files\\Quillon"},  // a literal path, the sample's
        {"{ProgramFiles}Acme", "{ProgramFiles}Acme"},                  // no backslash after it: no known folder
        {"{programfiles}\\Acme", "{programfiles}\\Acme"},              // the forms are spelled as they are
        {"D:\\{ProgramFiles}\\Acme", "D:\\{ProgramFiles}\\Acme"},      // only at the beginning
        {"", ""},
    };
    Folders folders;
    for (const Case& c : cases) EXPECT_EQ(app::ResolveKnownFolder(c.path, folders), c.resolved) << c.path;
}

TEST(KnownFolders, FolderAtARootOrUnknown) {
    Folders folders;
    folders.programFiles = "D:\\";
    EXPECT_EQ(app::ResolveKnownFolder("{ProgramFiles}\\Acme", folders), "D:\\Acme");
    // A folder that the system does not know leaves the path as it is written.
    folders.localAppData = "";
    EXPECT_EQ(app::ResolveKnownFolder("{LocalAppData}\\Acme", folders), "{LocalAppData}\\Acme");
}

TEST(KnownFolders, DefaultDestination) {
    struct Case {
        const char* destination;
        const char* installed;  // the installed entry's InstallLocation
        const char* proposed;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Quillon", "", "C:\\Program Files\\Quillon"},  // as the setup always proposed
        {"{ProgramFiles}\\Quillon", "", "C:\\Program Files (x86)\\Quillon"},
        {"{LocalAppData}\\Programs\\Quillon", "", "C:\\users\\Ann\\AppData\\Local\\Programs\\Quillon"},
        {"C:\\Program Files\\Quillon", "D:\\Apps\\Quillon", "D:\\Apps\\Quillon"},  // an upgrade: where it is
    };
    Folders folders;
    for (const Case& c : cases) {
        app::TProductInfo product;
        product.Destination = c.destination;
        EXPECT_EQ(app::DefaultDestination(product, c.installed, folders), c.proposed) << c.destination;
    }
}

}  // namespace
