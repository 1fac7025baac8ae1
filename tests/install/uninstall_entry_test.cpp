// The Apps & features entry over the memory registry: its values for each scope, with and
// without a web page and a program, its size and date, an upgrade over an earlier entry,
// reading it back, removing it, and the registry's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/uninstall_entry.h"
#include "runtime/memory/memory_registry.h"

namespace {

using runtime::TRegistryRoot;

// The path lies below either root, so the tests pair it with the root they expect. Its last part
// is the sample product's id; a default TProductInfo writes here too.
const std::string kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillon";

// One row a kind of product: the root its entry lies below and every value it gets.
TEST(UninstallEntry, ValuesForEachKindOfProduct) {
    // The first three members go into the product, the next two say what must come out, and the
    // last only labels a failure.
    struct Case {
        const char* scope;
        const char* url;
        const char* program;
        TRegistryRoot root;
        const char* icon;
        const char* what;
    };
    // Scope alone chooses the root, and the program alone chooses the icon: with an empty program
    // the icon falls back to Uninstall.exe in the installation's folder, otherwise the program's
    // relative path is joined to that folder.
    const Case cases[] = {
        {"machine", "", "QUILLON.EXE", TRegistryRoot::MachineWide, "C:\\Program Files\\Quillon\\QUILLON.EXE",
         "the sample: machine-wide, a program, no web page"},
        {"machine", "https://kestrova.example/quillon", "Bin\\Q.exe", TRegistryRoot::MachineWide,
         "C:\\Program Files\\Quillon\\Bin\\Q.exe", "a web page, the program in a sub-folder"},
        {"user", "", "", TRegistryRoot::CurrentUser, "C:\\Program Files\\Quillon\\Uninstall.exe",
         "a user's, no program: the uninstaller's icon"},
        {"user", "http://kestrova.example", "QUILLON.EXE", TRegistryRoot::CurrentUser,
         "C:\\Program Files\\Quillon\\QUILLON.EXE", "a user's with a web page"},
    };
    for (const Case& c : cases) {
        // A fresh registry for each row, since the check that the other root holds no key would
        // fail on what an earlier row had written there.
        runtime::TMemoryRegistry registry;
        app::TProductInfo product;
        product.Scope = c.scope;
        product.Url = c.url;
        product.ProgramFile = c.program;
        app::WriteUninstallEntry(registry.WritableFactory(), product,
                                 {"C:\\Program Files\\Quillon", 1'500'000, 2027, 1, 3});
        // The list is compared whole and in order, so a value too many fails as surely as one
        // missing. The names stand in byte order, and the lines not set from the row come from the
        // product's defaults and the installation below.
        std::vector<std::string> values = {
            std::string("DisplayIcon = ") + c.icon,
            "DisplayName = Quillon 2.03",
            "DisplayVersion = 2.03",
            "EstimatedSize = dword 1465",  // 1,500,000 bytes: 1464.8 KB
            "InstallDate = 20270103",
            "InstallLocation = C:\\Program Files\\Quillon",
            "NoModify = dword 1",
            "NoRepair = dword 1",
            "Publisher = Kestrova, Inc.",
            "QuietUninstallString = \"C:\\Program Files\\Quillon\\Uninstall.exe\" /S",
        };
        // No web page means no value at all, not an empty one. The line is added before
        // UninstallString because the order is by bytes: the capital R of URLInfoAbout comes
        // before the small n of UninstallString.
        if (*c.url != '\0') values.push_back(std::string("URLInfoAbout = ") + c.url);
        values.push_back("UninstallString = \"C:\\Program Files\\Quillon\\Uninstall.exe\"");
        EXPECT_EQ(registry.Values(c.root, kKey), values) << c.what;
        const TRegistryRoot other =
            c.root == TRegistryRoot::MachineWide ? TRegistryRoot::CurrentUser : TRegistryRoot::MachineWide;
        EXPECT_FALSE(registry.HasKey(other, kKey)) << c.what;
        EXPECT_EQ(registry.Alive(), 0) << c.what;
    }
}

// The size is bytes divided by 1024, rounded up, and held at the largest dword when it does not
// fit. The date is always eight digits, with the year, month and day padded by zeros.
TEST(UninstallEntry, SizeInKilobytesRoundedUpAndTheDateInDigits) {
    struct Case {
        std::uint64_t bytes;
        int year, month, day;
        const char* size;
        const char* date;
    };
    // 1024 bytes are exactly 1 KB and one byte more makes 2. The last row's 5,000,000,000,000
    // bytes are 4,882,812,500 KB, above the dword's 4,294,967,295, so that limit is expected
    // instead of a wrapped number. The year 999 must come out as 0999.
    const Case cases[] = {
        {0, 2027, 12, 31, "EstimatedSize = dword 0", "InstallDate = 20271231"},
        {1, 999, 1, 1, "EstimatedSize = dword 1", "InstallDate = 09990101"},
        {1024, 2030, 10, 9, "EstimatedSize = dword 1", "InstallDate = 20301009"},
        {1025, 2030, 10, 9, "EstimatedSize = dword 2", "InstallDate = 20301009"},
        {5'000'000'000'000ull, 2030, 10, 9, "EstimatedSize = dword 4294967295", "InstallDate = 20301009"},
    };
    for (const Case& c : cases) {
        runtime::TMemoryRegistry registry;
        app::WriteUninstallEntry(registry.WritableFactory(), app::TProductInfo{},
                                 {"C:\\Q", c.bytes, c.year, c.month, c.day});
        // The default product is machine-wide, so the values are read from that root.
        const std::vector<std::string> values = registry.Values(TRegistryRoot::MachineWide, kKey);
        EXPECT_NE(std::find(values.begin(), values.end(), c.size), values.end()) << c.bytes;
        EXPECT_NE(std::find(values.begin(), values.end(), c.date), values.end()) << c.date;
    }
}

// An installation over an earlier one replaces its entry whole: nothing of the earlier
// one stays (its web page, a value another program added).
TEST(UninstallEntry, UpgradeReplacesTheEarlierEntry) {
    runtime::TMemoryRegistry registry;
    registry.SetString(TRegistryRoot::MachineWide, kKey, "URLInfoAbout", "https://old.example");
    registry.SetString(TRegistryRoot::MachineWide, kKey, "DisplayVersion", "1.0");
    // The writer has no value of this name, so overwriting value by value would leave it behind;
    // it goes only if the old key is deleted first.
    registry.SetDword(TRegistryRoot::MachineWide, kKey, "Language", 1033);
    app::WriteUninstallEntry(registry.WritableFactory(), app::TProductInfo{}, {"D:\\Q", 0, 2027, 1, 3});
    const std::vector<std::string> values = registry.Values(TRegistryRoot::MachineWide, kKey);
    // Eleven is the full set without a web page. Had the old key been kept, URLInfoAbout and
    // Language would make it thirteen.
    EXPECT_EQ(values.size(), 11u);
    EXPECT_EQ(std::count(values.begin(), values.end(), "DisplayVersion = 2.03"), 1);
    for (const std::string& value : values) {
        EXPECT_EQ(value.find("URLInfoAbout"), std::string::npos);
        EXPECT_EQ(value.find("Language"), std::string::npos);
    }
}

TEST(UninstallEntry, ReadBackForAnUpgrade) {
    struct Case {
        const char* scope;
        TRegistryRoot root;
        bool typed;  // the values as strings (else as numbers)
        // In order: found, location, version.
        app::TInstalledEntry expected;
        const char* what;
    };
    // The third row puts the entry below the machine's root and reads for a user: the reader looks
    // below its own scope's root and does not fall back to the other. In the fourth row the key
    // exists, so found is true although both strings are empty; a caller must not take found to
    // mean that there is a location.
    const Case cases[] = {
        {"machine", TRegistryRoot::MachineWide, true, {true, "D:\\Apps\\Quillon", "2.10"}, "a machine's entry"},
        {"user", TRegistryRoot::CurrentUser, true, {true, "D:\\Apps\\Quillon", "2.10"}, "a user's entry"},
        {"user", TRegistryRoot::MachineWide, true, {false, "", ""}, "a user's setup sees no machine's entry"},
        {"machine", TRegistryRoot::MachineWide, false, {true, "", ""}, "values of another type read as missing"},
    };
    for (const Case& c : cases) {
        runtime::TMemoryRegistry registry;
        if (c.typed) {
            registry.SetString(c.root, kKey, "InstallLocation", "D:\\Apps\\Quillon");
            registry.SetString(c.root, kKey, "DisplayVersion", "2.10");
        } else {
            registry.SetDword(c.root, kKey, "InstallLocation", 1);
            registry.SetDword(c.root, kKey, "DisplayVersion", 2);
        }
        app::TProductInfo product;
        product.Scope = c.scope;
        const app::TInstalledEntry read = app::ReadUninstallEntry(registry.WritableFactory(), product);
        EXPECT_EQ(read.found, c.expected.found) << c.what;
        EXPECT_EQ(read.location, c.expected.location) << c.what;
        EXPECT_EQ(read.version, c.expected.version) << c.what;
    }
    // No key at all is an ordinary answer, found being false, and not an exception.
    runtime::TMemoryRegistry empty;
    EXPECT_FALSE(app::ReadUninstallEntry(empty.WritableFactory(), app::TProductInfo{}).found);
}

TEST(UninstallEntry, RemovedByTheUninstaller) {
    runtime::TMemoryRegistry registry;
    app::TProductInfo user;
    user.Scope = "user";
    app::WriteUninstallEntry(registry.WritableFactory(), user, {"C:\\Q", 0, 2027, 1, 3});
    // A neighbour below the same parent key, to show that the removal takes the product's own key
    // and not the parent.
    registry.SetString(TRegistryRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other",
                       "A", "b");
    EXPECT_TRUE(app::RemoveUninstallEntry(registry.WritableFactory(), user));
    EXPECT_FALSE(registry.HasKey(TRegistryRoot::CurrentUser, kKey));
    EXPECT_TRUE(
        registry.HasKey(TRegistryRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other"));
    // Removing again returns false without throwing, so an entry already gone is no error.
    EXPECT_FALSE(app::RemoveUninstallEntry(registry.WritableFactory(), user));
}

// A setup without an administrator's rights: the registry's refusal, with the key and the
// reason; an id that names no key of its own is refused before the registry is touched.
TEST(UninstallEntry, Refusals) {
    runtime::TMemoryRegistry registry;
    registry.Refuse(TRegistryRoot::MachineWide, 5);
    // Returns the exception's message, or a text of its own when nothing was thrown, so that a
    // write that wrongly succeeds shows up in the comparison.
    const auto write = [&](const app::TProductInfo& product) {
        try {
            app::WriteUninstallEntry(registry.WritableFactory(), product, {"C:\\Q", 0, 2027, 1, 3});
        } catch (const runtime::Exception& e) {
            return e.Message();
        }
        return std::string("no exception");
    };
    // With no earlier entry there is nothing to delete, so creating the key is the first step
    // refused.
    EXPECT_EQ(write(app::TProductInfo{}),
              "Cannot create the registry key \"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\"
              "Uninstall\\Quillon\": access denied");
    // The earlier entry can be placed although the root refuses the product's calls. Now the
    // delete is refused first, which shows that the writer deletes before it creates.
    registry.SetString(TRegistryRoot::MachineWide, kKey, "DisplayVersion", "1.0");
    EXPECT_EQ(write(app::TProductInfo{}),
              "Cannot delete the registry key \"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\"
              "Uninstall\\Quillon\": access denied");
    registry.Refuse(TRegistryRoot::MachineWide, 1016);
    // A refused removal throws; false is kept for an entry that was not there.
    EXPECT_THROW(app::RemoveUninstallEntry(registry.WritableFactory(), app::TProductInfo{}),
                 runtime::ERegistryException);
    EXPECT_TRUE(registry.HasKey(TRegistryRoot::MachineWide, kKey));
    // An entry with a key below it stays, as the system keeps it (a key of a name that sorts
    // between them is no key below it).
    registry.Refuse(TRegistryRoot::MachineWide, 0);
    // A space sorts before a backslash, so "Quillon Beta" falls between "Quillon" and
    // "Quillon\Parts". Looking only at the next key in order would miss Parts and delete an entry
    // that still has a key below it.
    registry.SetString(TRegistryRoot::MachineWide, kKey + " Beta", "DisplayVersion", "3.0");
    registry.SetString(TRegistryRoot::MachineWide, kKey + "\\Parts", "Help", "1");
    EXPECT_THROW(app::RemoveUninstallEntry(registry.WritableFactory(), app::TProductInfo{}),
                 runtime::ERegistryException);
    EXPECT_TRUE(registry.HasKey(TRegistryRoot::MachineWide, kKey));

    // An empty id would leave the path at the parent key that all products share, and one with
    // backslashes would lead into other keys. As writing first deletes the key, either could
    // destroy entries of other products.
    for (const char* id : {"", "Quillon\\..\\Other"}) {
        app::TProductInfo product;
        product.Id = id;
        // Counted anew for each id, because the log already holds the calls made above. The
        // refusal was lifted earlier, so the exception must come from the check of the id.
        const std::size_t calls = registry.Log().size();
        EXPECT_EQ(write(product),
                  std::string("The product's id \"") + id + "\" names no key of the Apps & features entries");
        EXPECT_EQ(registry.Log().size(), calls) << id;
    }
}

}  // namespace
