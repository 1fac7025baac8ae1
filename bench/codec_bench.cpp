// In-process benchmarks of the codec: both methods in each direction, the byte source
// and sink alone, expanding the entries of an archive one at a time as the setup
// does, and `kirv extract` of an archive whose entries all fail. Throughput is counted
// in bytes of expanded data per second.
//
// The corpus comes from bench/make-corpus; KIRV_CORPUS names its folder
// (default: build/corpus below the working folder).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/install_logic.h"
#include "codec/archive_codec.h"
#include "codec/archive_reader.h"
#include "codec/archive_writer.h"
#include "codec/codec_io.h"
#include "codec/reference/reference.h"
#include "runtime/memory/memory_file_system.h"
#include "runtime/memory/memory_resources.h"
#include "tests/support/silent_view.h"
#include "tools/kirv/commands.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string CorpusDir() {
    const char* dir = std::getenv("KIRV_CORPUS");
    return dir != nullptr ? dir : "build/corpus";
}

const Bytes& CorpusFile(const std::string& name) {
    static std::map<std::string, Bytes> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        std::ifstream in(CorpusDir() + "/" + name, std::ios::binary);
        if (!in) throw std::runtime_error("corpus file missing (run bench/make-corpus): " + name);
        it = cache.emplace(name, Bytes(std::istreambuf_iterator<char>(in), {})).first;
    }
    return it->second;
}

struct Codec {
    runtime::TMemoryFileSystem fs;
    runtime::TMemoryResources resources;
    codec::TArchiveCodec codec{fs, resources};

    Bytes Run(const Bytes& in, std::uint8_t method, codec::TCodecDirection direction, std::int32_t destSize) {
        runtime::TReadOnlyMemoryStream source(in.data(), static_cast<std::int32_t>(in.size()));
        runtime::TMemoryStream dest;
        dest.Bytes().reserve(direction == codec::TCodecDirection::Expand ? static_cast<std::size_t>(destSize) : in.size());
        std::uint32_t sum = 0;
        codec.RunCodec(dest, source, static_cast<std::int32_t>(in.size()), destSize, method, sum, direction);
        return std::move(dest.Bytes());
    }
};

void Compress(benchmark::State& state, std::uint8_t method, const char* file) {
    const Bytes& plain = CorpusFile(file);
    Codec c;
    for (auto _ : state) benchmark::DoNotOptimize(c.Run(plain, method, codec::TCodecDirection::Compress, 0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}

// LZH packing of one kind: the default encoder (neither flag), the better parse
// (BestPacking) or the standard encoder (ExactPacking), with the packed size's ratio.
void CompressLzh(benchmark::State& state, const char* file, bool best, bool exact) {
    const Bytes& plain = CorpusFile(file);
    Codec c;
    c.codec.BestPacking = best;
    c.codec.ExactPacking = exact;
    std::size_t packed = 0;
    for (auto _ : state) {
        const Bytes out = c.Run(plain, codec::kMethodLzh, codec::TCodecDirection::Compress, 0);
        packed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(plain.size());
}

void Expand(benchmark::State& state, std::uint8_t method, const char* file) {
    const Bytes& plain = CorpusFile(file);
    Codec c;
    const Bytes packed = c.Run(plain, method, codec::TCodecDirection::Compress, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            c.Run(packed, method, codec::TCodecDirection::Expand, static_cast<std::int32_t>(plain.size())));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(plain.size());
}

// The reference coders over the same byte source and sink, for comparison.
Bytes RunReference(const Bytes& in, std::uint8_t method, codec::TCodecDirection direction, std::int32_t destSize) {
    runtime::TReadOnlyMemoryStream source(in.data(), static_cast<std::int32_t>(in.size()));
    runtime::TMemoryStream dest;
    dest.Bytes().reserve(direction == codec::TCodecDirection::Expand ? static_cast<std::size_t>(destSize) : in.size());
    codec::TCodecIo io(source, dest, static_cast<std::int32_t>(in.size()), nullptr);
    if (direction == codec::TCodecDirection::Expand) {
        if (method == codec::kMethodRle) codec::reference::RleExpand(io);
        if (method == codec::kMethodLzh) codec::reference::LzhExpand(io, destSize);
    } else {
        if (method == codec::kMethodRle) codec::reference::RleCompress(io);
        if (method == codec::kMethodLzh) codec::reference::LzhCompress(io);
    }
    io.Finish();
    return std::move(dest.Bytes());
}

void ReferenceCompress(benchmark::State& state, std::uint8_t method, const char* file) {
    const Bytes& plain = CorpusFile(file);
    for (auto _ : state) benchmark::DoNotOptimize(RunReference(plain, method, codec::TCodecDirection::Compress, 0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}

void ReferenceExpand(benchmark::State& state, std::uint8_t method, const char* file) {
    const Bytes& plain = CorpusFile(file);
    const Bytes packed = RunReference(plain, method, codec::TCodecDirection::Compress, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            RunReference(packed, method, codec::TCodecDirection::Expand, static_cast<std::int32_t>(plain.size())));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}

// The byte source and sink alone: every byte fetched and emitted once.
void SourceAndSink(benchmark::State& state) {
    const Bytes& plain = CorpusFile("mixed.bin");
    for (auto _ : state) {
        runtime::TReadOnlyMemoryStream source(plain.data(), static_cast<std::int32_t>(plain.size()));
        runtime::TMemoryStream dest;
        dest.Bytes().reserve(plain.size());
        codec::TCodecIo io(source, dest, static_cast<std::int32_t>(plain.size()), nullptr);
        for (;;) {
            const std::uint8_t b = io.FetchByte();
            if (io.EndOfInput) break;
            io.EmitByte(b);
        }
        io.Finish();
        benchmark::DoNotOptimize(dest.Bytes().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}

// An archive of `entries` small LZH entries cut from the corpus, installed by the setup's
// extraction loop from its embedded resource into an empty folder of the memory file
// system, every question answered No.
void InstallEntries(benchmark::State& state) {
    const auto entries = static_cast<int>(state.range(0));
    const Bytes& text = CorpusFile("mixed.bin");
    // Every archive's entries come from the same 2 MiB of the corpus, so that archives
    // of 1,000 and of 10,000 entries hold the same kind of files.
    const std::size_t kSpan = std::min<std::size_t>(text.size() - 4000, 2u << 20);
    Codec c;
    runtime::TMemoryStream archive;
    std::int64_t perPass = 0;
    {
        codec::TArchiveWriter writer(archive, c.codec, codec::kMethodLzh);
        std::size_t pos = 0;
        for (int i = 0; i < entries; ++i) {
            const std::size_t size = 100 + static_cast<std::size_t>(i * 7919) % 3900;
            runtime::TReadOnlyMemoryStream data(text.data() + pos, static_cast<std::int32_t>(size));
            std::string name = "d";
            name.append(std::to_string(i / 100)).append("\\f").append(std::to_string(i)).append(".dat");
            writer.Add({name, 0, 0x20, &data, static_cast<std::int32_t>(size)});
            perPass += static_cast<std::int64_t>(size);
            pos = (pos + size) % kSpan;
        }
        writer.Finish();
    }
    // The setup reads its archive from an embedded resource.
    c.resources.AddResource("", "ARCHIVE", "DATA", archive.Bytes());
    const app::TProductInfo product;
    for (auto _ : state) {
        state.PauseTiming();
        {
            runtime::TMemoryFileSystem fs;
            codec::TArchiveCodec codec(fs, c.resources);
            test_support::SilentView view;
            app::TExtraction extraction(codec, fs, view, product);
            std::int32_t fileCount = 0;
            std::string destDirSlash;
            state.ResumeTiming();
            extraction.Run("C:\\dest", false, fileCount, destDirSlash);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * perPass);
    state.counters["entries_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * entries, benchmark::Counter::kIsRate);
}

// `kirv extract` in process over the memory file system, of an archive of `entries`
// small LZH entries (about 30 bytes each) whose checksums are all off by one: each is
// decoded, found bad and its temporary file removed. Each entry is read from its own
// data position in the catalogue, so the time grows with the entries, not with their
// square (as when every failing entry restarted the walk from the top).
void KirvExtractFailing(benchmark::State& state) {
    const auto entries = static_cast<int>(state.range(0));
    Codec c;
    runtime::TMemoryStream built;
    {
        codec::TArchiveWriter writer(built, c.codec, codec::kMethodLzh);
        for (int i = 0; i < entries; ++i) {
            const std::string text = "entry " + std::to_string(i) + " of many, all of them bad\r\n";
            runtime::TReadOnlyMemoryStream data(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                static_cast<std::int32_t>(text.size()));
            writer.Add({"d" + std::to_string(i / 100) + "\\f" + std::to_string(i) + ".txt", 0, 0x20, &data,
                        static_cast<std::int32_t>(text.size())});
        }
        writer.Finish();
    }
    Bytes archive = built.Bytes();
    {
        // The Checksum field lies 17 bytes into each entry header (archive_format.h).
        constexpr std::size_t kChecksumAt = 17;
        runtime::TReadOnlyMemoryStream stream(archive.data(), static_cast<std::int32_t>(archive.size()));
        codec::TArchiveReader reader(stream, c.codec.Expansion());
        std::vector<std::int32_t> headers;
        while (reader.Next()) {
            headers.push_back(reader.Entry().headerPosition);
            reader.SkipData();
        }
        for (const std::int32_t at : headers) ++archive[static_cast<std::size_t>(at) + kChecksumAt];
    }
    kirv::TExtractOptions options;
    options.folder = "C:\\dest";
    options.archive = "C:\\in.kirv";
    int failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fs = std::make_unique<runtime::TMemoryFileSystem>();
        fs->AddFile(options.archive, archive);
        failed = 0;
        kirv::TConsole console([&failed](const std::string&) { ++failed; });
        state.ResumeTiming();
        const int status = kirv::RunExtract(options, console, kirv::TExtractTarget{*fs, 77, {}});
        benchmark::DoNotOptimize(status);
        state.PauseTiming();
        fs.reset();
        state.ResumeTiming();
    }
    if (failed != entries) state.SkipWithError("not every entry failed");
    state.counters["archive_kb"] = static_cast<double>(archive.size()) / 1024.0;
    state.counters["entries_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * entries, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(Compress, rle_pe, codec::kMethodRle, "pe.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Expand, rle_pe, codec::kMethodRle, "pe.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compress, lzh_pe, codec::kMethodLzh, "pe.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Expand, lzh_pe, codec::kMethodLzh, "pe.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compress, lzh_text, codec::kMethodLzh, "text.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Expand, lzh_text, codec::kMethodLzh, "text.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, best_pe, "pe.bin", true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, best_text, "text.bin", true, false)->Unit(benchmark::kMillisecond);
// The default encoder on the corpus and on the input shapes of bench/make-corpus (its
// time per byte should stay near the corpus' on every one), and the standard encoder
// (--exact) beside it where its trees degenerate or not.
BENCHMARK_CAPTURE(CompressLzh, default_pe, "pe.bin", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, default_text, "text.bin", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, default_counter, "shape-counter.bin", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, default_words, "shape-words.bin", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, default_log, "shape-log.bin", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, default_zeros, "shape-zeros.bin", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, default_period64, "shape-period64.bin", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, default_random, "shape-random.bin", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, exact_pe, "pe.bin", false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, exact_text, "text.bin", false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CompressLzh, exact_counter, "shape-counter.bin", false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceCompress, rle_pe, codec::kMethodRle, "pe.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceExpand, rle_pe, codec::kMethodRle, "pe.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceCompress, lzh_pe, codec::kMethodLzh, "pe.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceExpand, lzh_pe, codec::kMethodLzh, "pe.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceCompress, lzh_text, codec::kMethodLzh, "text.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReferenceExpand, lzh_text, codec::kMethodLzh, "text.bin")->Unit(benchmark::kMillisecond);
BENCHMARK(SourceAndSink)->Unit(benchmark::kMillisecond);
BENCHMARK(InstallEntries)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(KirvExtractFailing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
