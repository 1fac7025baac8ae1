// The product's identity as the setup reads it from its PRODUCT resource: the sample's
// values without one, the fields in their order, and resources that are short, have an
// unterminated or overlong field, or carry more than the setup knows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/product_info.h"
#include "runtime/memory/memory_resources.h"

namespace {

using app::TProductInfo;

// The count comes from the table of field pointers, so a field added to that table lengthens the
// expected lists below along with it.
constexpr std::size_t kFields = std::size(app::kProductFields);

// The fields of an object, in the resource's order.
std::vector<std::string> Fields(const TProductInfo& info) {
    // Each field is reached through a pointer to member and copied into a string. The lists
    // therefore compare by text, not by address, and stay valid after the object is gone.
    std::vector<std::string> fields;
    for (const char* TProductInfo::*field : app::kProductFields) fields.emplace_back(info.*field);
    return fields;
}

const std::vector<std::string> kSample = Fields(TProductInfo{});

// What a vendor's build writes: field i is "f<i>".
std::string Numbered(std::size_t count) {
    // The NUL ends each field and is part of the data: Numbered(3) gives the nine bytes "f0", NUL,
    // "f1", NUL, "f2", NUL.
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += "f" + std::to_string(i) + '\0';
    return bytes;
}

// The sample's fields with the first `to` of them replaced by "f<i>".
std::vector<std::string> SampleWithNumbered(std::size_t to) {
    // `to` must not exceed kFields, as the loop indexes the copy without a check. With 3, entries
    // 0 to 2 become "f0" to "f2" and the rest keep the sample's text.
    std::vector<std::string> fields = kSample;
    for (std::size_t i = 0; i < to; ++i) fields[i] = "f" + std::to_string(i);
    return fields;
}

TEST(ProductInfo, SampleValuesAreQuillons) {
    const TProductInfo sample;
    EXPECT_STREQ(sample.Title, "Quillon 2.03");
    EXPECT_STREQ(sample.Caption, "Quillon Setup");
    EXPECT_STREQ(sample.Welcome, "Welcome to Quillon Setup!");
    EXPECT_STREQ(sample.Install, "This program will install Quillon on your system.");
    EXPECT_STREQ(sample.By, "by: Kestrova, Inc.");
    EXPECT_STREQ(sample.Complete, "Quillon Setup Complete.");
    EXPECT_STREQ(sample.Destination, "C:\\Program Files\\Quillon");
    EXPECT_STREQ(sample.FolderName, "Quillon");
    EXPECT_STREQ(sample.ShortcutName, "Quillon");
    EXPECT_STREQ(sample.ProgramFile, "QUILLON.EXE");
    EXPECT_STREQ(sample.Readme, "readme.txt");
    EXPECT_STREQ(sample.KeepFile, "SITES.INI");
    EXPECT_STREQ(sample.KeepQuestion,
                 "There is currently a site database file. Do you want to keep the existing file? ");
    EXPECT_STREQ(sample.Id, "Quillon");
    EXPECT_STREQ(sample.Version, "2.03");
    EXPECT_STREQ(sample.Publisher, "Kestrova, Inc.");
    EXPECT_STREQ(sample.Url, "");
    EXPECT_STREQ(sample.Scope, "machine");
    EXPECT_FALSE(app::UserScope(sample));
}

TEST(ProductInfo, ParsesWhatItCanAndKeepsTheSampleForTheRest) {
    const std::string overlong(app::kMaxProductField + 1, 'x');
    const std::string longest(app::kMaxProductField, 'y');
    struct Case {
        std::string bytes;
        std::vector<std::string> fields;
        const char* what;
    };
    std::vector<std::string> withOverlong = SampleWithNumbered(kFields);
    withOverlong[1] = kSample[1];
    std::vector<std::string> withLongest = SampleWithNumbered(kFields);
    withLongest[1] = longest;
    std::vector<std::string> withEmpty = SampleWithNumbered(kFields);
    withEmpty[10] = "";
    withEmpty[11] = "";
    const Case cases[] = {
        {"", kSample, "no bytes: the sample"},
        {Numbered(kFields), SampleWithNumbered(kFields), "every field"},
        {Numbered(3), SampleWithNumbered(3), "three fields: the rest are the sample's"},
        {Numbered(2) + "f2 without its NUL", SampleWithNumbered(2), "an unterminated field is not taken"},
        {std::string("f0\0", 3) + overlong + '\0' + Numbered(kFields).substr(6), withOverlong,
         "an overlong field keeps the sample, the fields after it are read"},
        {std::string("f0\0", 3) + longest + '\0' + Numbered(kFields).substr(6), withLongest,
         "a field of the longest length is taken"},
        {Numbered(10) + std::string("\0\0", 2) + Numbered(kFields).substr(Numbered(12).size()), withEmpty,
         "empty fields are empty (no README, no kept file)"},
        {Numbered(13), SampleWithNumbered(13), "an older build's 13 fields: the entry's fields are the sample's"},
        {Numbered(kFields) + "a field of a newer build" + '\0', SampleWithNumbered(kFields),
         "bytes after the last field are not read"},
    };
    for (const Case& c : cases) {
        TProductInfo info;
        info.Parse(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(Fields(info), c.fields) << c.what;
    }
}

TEST(ProductInfo, ReadsTheProgramsOwnResource) {
    struct Case {
        const char* library;
        const char* type;
        const char* name;
        std::vector<std::string> fields;
        const char* what;
    };
    // The same valid bytes are stored under each identity, so only the module, type or name can
    // make a case fall back to the sample. The empty library name stands for the program's own
    // module.
    const Case cases[] = {
        {"", "#10", "product", SampleWithNumbered(kFields), "RCDATA PRODUCT, the name in any letter case"},
        {"", "#10", "OTHER", kSample, "no PRODUCT resource: the sample"},
        {"", "PRODUCT", "PRODUCT", kSample, "a resource of another type: the sample"},
        {"other.dll", "#10", "PRODUCT", kSample, "only the program's own module counts"},
    };
    for (const Case& c : cases) {
        runtime::TMemoryResources resources;
        const std::string bytes = Numbered(kFields);
        resources.AddResource(c.library, c.type, c.name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        TProductInfo info;
        info.Read(resources);
        EXPECT_EQ(Fields(info), c.fields) << c.what;
    }
}

TEST(ProductInfo, EncodedFieldsReadBack) {
    // The empty README matters here: it has to come back empty and not turn into the sample's file
    // name.
    TProductInfo vendor;
    vendor.Title = "Acme Photo 4.1";
    vendor.Readme = "";
    vendor.ProgramFile = "Bin\\Photo.exe";
    const std::string bytes = app::EncodeProductInfo(vendor);
    // Fifteen bytes are the fourteen characters of the title and its NUL, which shows that the
    // title comes first and is terminated.
    EXPECT_EQ(bytes.substr(0, 15), std::string("Acme Photo 4.1\0", 15));
    TProductInfo read;
    read.Parse(bytes.data(), bytes.size());
    EXPECT_EQ(Fields(read), Fields(vendor));
}

}  // namespace
