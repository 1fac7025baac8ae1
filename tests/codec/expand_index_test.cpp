// Expanding entries one at a time from the archive that OpenArchiveResource opened goes
// straight to the selected entry instead of walking all earlier ones. Every result must
// stay that of the full walk: the same files with the same contents, dates and
// attributes, the same OnCheckFile calls, the same selection results and the same
// exceptions. Each case runs the same calls twice, once over the opened resource
// stream (which the component indexes; one stream while the case stays on one
// archive, as the setup keeps its stream) and once over a TMemoryStream with the same
// bytes (which it walks entry by entry), and compares everything the calls leave behind.
#include <gtest/gtest.h>

#include <sstream>

#include "archive_builder.h"
#include "codec/errors.h"

namespace {

using namespace codec_test;

struct Call {
    std::size_t archive = 0;         // which of the case's archives the stream holds
    std::vector<std::string> names;  // the selection
    bool everything = false;         // no selection list at all
};

struct Case {
    const char* name;
    std::vector<Bytes> archives;
    std::vector<Call> calls;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The setup's way: one call per entry, each with that entry's name.
std::vector<Call> OneByOne(const std::vector<std::string>& names, std::size_t archive = 0) {
    std::vector<Call> calls;
    for (const auto& n : names) calls.push_back({archive, {n}, false});
    return calls;
}

// OnCheckFile by name: "skip" empties the path, "stop" answers "*", "moved" changes it.
void CheckFile(std::string& path) {
    if (path.find("SKIP") != std::string::npos || path.find("skip") != std::string::npos) path.clear();
    else if (path.find("stop") != std::string::npos) path = "*";
    else if (path.find("moved") != std::string::npos) path += ".new";
}

std::string RunCalls(const Case& c, bool indexed) {
    std::ostringstream seen;
    CodecFixture f;
    f.codec.MakeDirectories = true;
    f.codec.SetTargetPath("C:\\dest");
    f.codec.OnCheckFile = [&seen](std::string& path, codec::TCProcessMode) {
        seen << "check " << path;
        CheckFile(path);
        seen << " -> " << path << "\n";
    };
    // A new archive is a new resource and a new stream; the old stream ends first, so
    // the new one may well stand where the old one stood.
    std::unique_ptr<runtime::TStream> opened;
    std::size_t loaded = c.archives.size();
    for (const Call& call : c.calls) {
        const Bytes& archive = c.archives[call.archive];
        if (loaded != call.archive) {
            opened.reset();
            f.resources.AddResource("", "ARCHIVE", "DATA", archive);
            opened = f.codec.OpenArchiveResource("data", "");
            loaded = call.archive;
        }
        runtime::TMemoryStream plain{archive};
        runtime::TStream& stream = indexed ? *opened : plain;
        runtime::TStringList selection;
        for (const auto& n : call.names) selection.Add(n);
        try {
            f.codec.ExpandEntries(stream, call.everything ? nullptr : &selection);
            seen << "result";
            for (std::int32_t i = 0; i < selection.Count(); ++i) seen << " " << selection[i];
        } catch (const runtime::Exception& e) {
            seen << "raised " << typeid(e).name() << " " << e.Message();
        }
        seen << "\n";
    }
    for (const std::string& path : f.fs.Files()) {
        if (const auto* file = f.fs.Find(path)) {
            seen << path << " " << SumOf(file->data) << "/" << file->data.size() << " attributes " << file->attributes
                 << " time " << file->dosDateTime << "\n";
        }
    }
    return seen.str();
}

EntryToBuild Entry(const std::string& name, std::size_t size, std::uint8_t method, std::uint32_t seed) {
    EntryToBuild e = method == 0 ? Stored(name, Pattern(size, seed)) : Packed(name, Pattern(size, seed, 16), method);
    e.dateTime = 0x52CF5A8F + seed;
    e.attributes = static_cast<std::uint16_t>(seed % 2 == 0 ? 0x20 : 0x21);
    return e;
}

// An archive of `count` entries named f0.dat, f1.dat, ... of the three methods.
Bytes ManyEntries(int count, std::optional<std::int32_t> total = std::nullopt) {
    ArchiveBuilder b;
    b.Header("LZH", total);
    for (int i = 0; i < count; ++i)
        b.Entry(Entry("d" + std::to_string(i % 4) + "\\f" + std::to_string(i) + ".dat", 50 + static_cast<std::size_t>(i) * 37 % 900,
                      static_cast<std::uint8_t>(i % 3), static_cast<std::uint32_t>(i)));
    return b.Build();
}

std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("d" + std::to_string(i % 4) + "\\f" + std::to_string(i) + ".dat");
    return names;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const auto names = Names(30);
    std::vector<std::string> reversed(names.rbegin(), names.rend());

    cases.push_back({"one_name_at_a_time_in_order", {ManyEntries(30)}, OneByOne(names)});
    cases.push_back({"one_name_at_a_time_backwards", {ManyEntries(30)}, OneByOne(reversed)});
    cases.push_back({"names_in_other_letter_case", {ManyEntries(30)}, OneByOne({"D1\\F5.DAT", "d2\\F26.dAt", "D0\\f0.DAT"})});
    cases.push_back({"several_names_and_unknown_ones",
                     {ManyEntries(30)},
                     {{0, {names[20], names[3], "nothing.txt"}}, {0, {"absent"}}, {0, {}}, {0, names}, {0, {}, true}}});

    {
        ArchiveBuilder b;
        b.Header("LZH");
        for (int i = 0; i < 20; ++i) b.Entry(Entry(i % 7 == 3 ? "twice.txt" : "u" + std::to_string(i), 300, static_cast<std::uint8_t>(i % 3), static_cast<std::uint32_t>(i)));
        cases.push_back({"the_same_name_several_times", {b.Build()}, {{0, {"twice.txt"}}, {0, {"TWICE.TXT", "u5"}}, {0, {"u19"}}}});
    }
    {
        ArchiveBuilder b;
        b.Header("LZH");
        const char* kNames[] = {"a", "skip1", "b", "moved", "c", "skip2", "d", "stop", "e"};
        std::uint32_t seed = 0;
        for (const char* n : kNames) b.Entry(Entry(n, 200, 2, ++seed));
        std::vector<std::string> all(std::begin(kNames), std::end(kNames));
        std::vector<Call> calls = OneByOne(all);
        calls.push_back({0, {"e", "skip2", "d"}});
        calls.push_back({0, {}, true});
        cases.push_back({"check_file_skips_renames_and_stops", {b.Build()}, calls});
    }
    cases.push_back({"total_size_ends_the_walk_early", {ManyEntries(30, 3000)}, OneByOne(names)});
    cases.push_back({"total_size_zero", {ManyEntries(5, 0)}, OneByOne(Names(5))});
    {
        // Empty entries are still expanded once the total is reached; one that holds
        // something ends the walk there.
        const auto build = [](std::optional<std::int32_t> total, bool more) {
            ArchiveBuilder b;
            b.Header("LZH", total);
            b.Entry(Entry("empty0", 0, 0, 1));
            for (int i = 0; i < 4; ++i) b.Entry(Entry("full" + std::to_string(i), 100, static_cast<std::uint8_t>(i % 3), static_cast<std::uint32_t>(i)));
            b.Entry(Entry("empty1", 0, 0, 2));
            if (more) b.Entry(Entry("more", 100, 1, 7));
            b.Entry(Entry("empty2", 0, 0, 3));
            b.Entry(Entry("empty3", 0, 0, 4));
            return b.Build();
        };
        const std::vector<std::string> asked = {"empty3", "empty0", "full2", "empty1", "more", "empty2", "full0"};
        std::vector<Call> calls = OneByOne(asked, 0);
        for (const Call& c : OneByOne(asked, 1)) calls.push_back(c);
        calls.push_back({1, {"empty2", "empty3"}});
        calls.push_back({1, {}, true});
        cases.push_back({"empty_entries_after_the_total", {build(std::nullopt, false), build(400, true)}, calls});
        const Bytes onlyEmpty = ArchiveBuilder().Header("LZH").Entry(Entry("e0", 0, 0, 1)).Entry(Entry("e1", 0, 0, 2)).Build();
        cases.push_back({"nothing_but_empty_entries", {onlyEmpty}, OneByOne({"e1", "e0", "e1"})});
    }
    {
        ArchiveBuilder b;
        b.Header("LZH");
        for (int i = 0; i < 6; ++i) b.Entry(Entry("n" + std::to_string(i), 100, 2, static_cast<std::uint32_t>(i)));
        EntryToBuild negative = Entry("negative", 100, 0, 9);
        negative.compressed = -5;
        b.Entry(negative);
        b.Entry(Entry("after", 100, 0, 10));
        cases.push_back({"negative_packed_size", {b.Build()}, OneByOne({"n1", "negative", "after", "n5"})});
    }
    {
        const Bytes whole = ManyEntries(12);
        const Bytes cut(whole.begin(), whole.end() - 700);
        cases.push_back({"archive_cut_short", {cut}, OneByOne(Names(12))});
    }
    {
        // A custom entry without a handler leaves the stream at its packed data, so the
        // walk reads the next "header" from there.
        ArchiveBuilder b;
        b.Header("LZH");
        b.Entry(Entry("first", 100, 2, 1));
        EntryToBuild custom = Stored("custom", ManyEntries(3));
        custom.method = 3;
        custom.checksum = 0;
        b.Entry(custom);
        b.Entry(Entry("last", 100, 2, 2));
        cases.push_back({"a_coder_that_leaves_the_stream_elsewhere", {b.Build()}, OneByOne({"custom", "d1\\f1.dat", "last", "first"})});
    }
    {
        ArchiveBuilder b;
        b.Header("LZH");
        b.Entry(Entry("good1", 100, 2, 1));
        EntryToBuild locked = Entry("locked", 100, 2, 2);
        locked.lockFlag = 1;
        b.Entry(locked);
        EntryToBuild bad = Entry("bad", 100, 1, 3);
        bad.checksum = 12345;
        b.Entry(bad);
        b.Entry(Entry("good2", 100, 2, 4));
        cases.push_back({"entries_that_raise", {b.Build()}, OneByOne({"locked", "bad", "good2", "good1", "bad"})});
    }
    {
        // A skipped entry adds nothing to the total, so an entry after it can still be
        // reached where the walk over skipped-only entries would already have stopped.
        ArchiveBuilder b;
        b.Header("LZH", 300);
        for (const char* n : {"a", "skip1", "b", "c"}) b.Entry(Entry(n, 100, 2, 5));
        cases.push_back({"a_skip_that_keeps_the_total_below_the_stop", {b.Build()}, {{0, {"skip1", "c"}}, {0, {"c"}}, {0, {"b", "c"}}}});
    }
    {
        // One archive, then others in its place: a changed header (with the same size), a
        // changed size (with the same header) and other entries with the same size and
        // header must not reuse what was learned of the first.
        const auto build = [](const std::vector<int>& order, std::optional<std::int32_t> total) {
            ArchiveBuilder b;
            b.Header("LZH", total);
            for (int i : order) b.Entry(Entry("d" + std::to_string(i % 4) + "\\f" + std::to_string(i) + ".dat", 100, 2, static_cast<std::uint32_t>(i)));
            return b.Build();
        };
        const Bytes first = build({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 100000);
        const Bytes swapped = build({0, 1, 6, 3, 4, 5, 2, 7, 8, 9}, 100001);       // same size, other header
        const Bytes inserted = build({0, 1, 2, 3, 4, 13, 5, 6, 7, 8, 9}, 100000);  // same header, other size
        const Bytes fewer = ManyEntries(10, 1500);
        const Bytes reordered = build({0, 1, 6, 3, 4, 5, 2, 7, 8, 9}, 100000);  // same size, same header
        std::vector<Call> calls = OneByOne(Names(10), 0);
        for (const Call& c : OneByOne({"d2\\f6.dat", "d2\\f2.dat", "d1\\f9.dat"}, 1)) calls.push_back(c);
        for (const Call& c : OneByOne({"d2\\f6.dat", "d0\\f0.dat"}, 0)) calls.push_back(c);
        for (const Call& c : OneByOne({"d3\\f7.dat", "d1\\f13.dat", "d0\\f0.dat"}, 2)) calls.push_back(c);
        for (const Call& c : OneByOne(Names(10), 3)) calls.push_back(c);
        for (const Call& c : OneByOne(Names(3), 0)) calls.push_back(c);
        for (const Call& c : OneByOne({"d2\\f6.dat", "d2\\f2.dat", "d3\\f3.dat"}, 4)) calls.push_back(c);
        cases.push_back({"after_the_stream_changed", {first, swapped, inserted, fewer, reordered}, calls});
    }
    return cases;
}

class SameAsTheFullWalk : public ::testing::TestWithParam<Case> {};

TEST_P(SameAsTheFullWalk, EveryResultIsTheSame) {
    const std::string indexed = RunCalls(GetParam(), true);
    const std::string walked = RunCalls(GetParam(), false);
    EXPECT_EQ(indexed, walked);
    EXPECT_NE(walked.find("result"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameAsTheFullWalk, ::testing::ValuesIn(Cases()),
                         [](const auto& item) { return std::string(item.param.name); });

// The index is in effect: expanding the last of 3000 entries reads a handful of
// headers, not all of them, once the archive is known.
class CountingStream : public runtime::TReadOnlyMemoryStream {
public:
    using TReadOnlyMemoryStream::TReadOnlyMemoryStream;
    std::int32_t Read(void* buffer, std::int32_t count) override {
        ++reads;
        return TReadOnlyMemoryStream::Read(buffer, count);
    }
    int reads = 0;
};

// One resource, served as a CountingStream that the test can see.
class CountingResources : public runtime::IResourceSource {
public:
    explicit CountingResources(const Bytes& archive) : archive_(archive) {}
    runtime::ResourceResult Open(const char*, const std::string&, const std::string&) override {
        auto stream = std::make_unique<CountingStream>(archive_.data(), static_cast<std::int32_t>(archive_.size()));
        last = stream.get();
        return {runtime::ResourceStatus::Ok, std::move(stream)};
    }
    CountingStream* last = nullptr;

private:
    const Bytes& archive_;
};

TEST(EntryIndex, ExpandingOneEntryReadsOnlyAroundIt) {
    const Bytes archive = ManyEntries(3000);
    const auto names = Names(3000);
    runtime::TMemoryFileSystem fs;
    CountingResources resources(archive);
    codec::TArchiveCodec codec(fs, resources);
    codec.MakeDirectories = true;
    codec.SetTargetPath("C:\\dest");
    const auto stream = codec.OpenArchiveResource("data", "");
    for (const std::size_t i : {std::size_t{0}, std::size_t{2999}, std::size_t{1500}, std::size_t{2998}}) {
        resources.last->reads = 0;
        runtime::TStringList selection;
        selection.Add(names[i]);
        codec.ExpandEntries(*stream, &selection);
        ASSERT_EQ(selection.Count(), 1) << i;
        if (i != 0) {
            EXPECT_LT(resources.last->reads, 40) << i;
        }
    }
}

// Only the opened stream is indexed: the same bytes in any other stream are walked
// (they may change), and so is an opened stream once the component has opened another.
TEST(EntryIndex, OnlyTheStreamOpenedLastIsIndexed) {
    const Bytes archive = ManyEntries(3000);
    runtime::TMemoryFileSystem fs;
    CountingResources resources(archive);
    codec::TArchiveCodec codec(fs, resources);
    codec.MakeDirectories = true;
    const auto older = codec.OpenArchiveResource("data", "");
    CountingStream* olderCounts = resources.last;
    const auto newer = codec.OpenArchiveResource("data", "");
    CountingStream* newerCounts = resources.last;
    CountingStream plain(archive.data(), static_cast<std::int32_t>(archive.size()));
    for (int round = 0; round < 2; ++round) {
        for (CountingStream* counts : {olderCounts, newerCounts, &plain}) counts->reads = 0;
        for (runtime::TStream* s : {static_cast<runtime::TStream*>(older.get()), static_cast<runtime::TStream*>(newer.get()),
                                    static_cast<runtime::TStream*>(&plain)}) {
            // A folder of its own for each call: the entry's file is read-only once written.
            codec.SetTargetPath("C:\\dest" + std::to_string(fs.Files().size()));
            runtime::TStringList selection;
            selection.Add("d3\\f2999.dat");
            codec.ExpandEntries(*s, &selection);
            ASSERT_EQ(selection.Count(), 1);
        }
        if (round == 1) {
            EXPECT_LT(newerCounts->reads, 40);
        }
        EXPECT_GT(olderCounts->reads, 3000);
        EXPECT_GT(plain.reads, 3000);
    }
}

// An event that opens the resource again in the middle of an indexed expansion: the
// call goes on with what it learned and ends as the walk does (under the sanitizers,
// nothing it uses has been freed), and the stream opened first is walked from then on.
TEST(EntryIndex, AnEventThatOpensAnotherResourceMeanwhile) {
    CodecFixture f;
    f.codec.MakeDirectories = true;
    f.codec.SetTargetPath("C:\\dest");
    f.resources.AddResource("", "ARCHIVE", "DATA", ManyEntries(30));
    const auto first = f.codec.OpenArchiveResource("data", "");
    std::unique_ptr<runtime::TStream> second;
    f.codec.OnCheckFile = [&](std::string&, codec::TCProcessMode) {
        if (!second) second = f.codec.OpenArchiveResource("data", "");
    };
    const auto names = Names(30);
    runtime::TStringList selection;
    selection.Add(names[3]);
    selection.Add(names[20]);
    f.codec.ExpandEntries(*first, &selection);
    ASSERT_EQ(selection.Count(), 2);
    EXPECT_EQ(selection[0], "C:\\dest\\" + names[3]);
    EXPECT_EQ(selection[1], "C:\\dest\\" + names[20]);
    ASSERT_NE(second, nullptr);
    f.codec.OnCheckFile = nullptr;
    runtime::TStringList again;
    again.Add(names[25]);
    f.codec.ExpandEntries(*first, &again);
    ASSERT_EQ(again.Count(), 1);
}

}  // namespace
