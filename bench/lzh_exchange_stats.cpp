// How often the LZH model exchanges nodes, and how near the root.
//
// Packs each file with the standard LZH encoder (or, with --best, the better parse),
// then decodes the stream with a plain decoder whose model update is a copy of
// TLzhModel::UpdateModel that reports every exchange and every rebuild. The decoded
// bytes must equal the file and the copy's model must end equal to a model driven by
// the real update in step with it, so the figures are those of the model the decoders
// run. Per file it prints the symbols decoded, the updates, how many of them exchange
// at least one pair of nodes, the exchanges per symbol, the rebuilds, the depths
// (distance from the root) at which exchanges happen and the code lengths of the
// decoded symbols.
//
// For a decoder that resolves the next K bits with one table load, it also prints how
// much of such a table stays valid from one symbol to the next. The table meant is one
// entry per K-bit value: the position where the walk from the root over those bits
// ends (a leaf's position when the code is K bits or shorter, else the internal node
// reached after K bits) and the bits it used. An entry depends on the HuffChild values
// of the positions at depths 0 to K - 1 on its path only. An exchange of the nodes at
// positions c and l changes HuffChild at c and l and nothing else (positions keep their
// parents), so it changes exactly the 2^(K - d) entries below each of the two positions
// whose depth d is below K; a rebuild changes them all.
//
// Usage: lzh_exchange_stats [--best] [FILE...]
// Without files: pe.bin and text.bin of the benchmark corpus (bench/make-corpus), in the
// folder KIRV_CORPUS names (default: build/corpus below the working folder).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/codec_io.h"
#include "codec/lzh.h"
#include "codec/lzh_model.h"
#include "runtime/stream.h"

namespace {

using namespace codec::lzh;
using Bytes = std::vector<std::uint8_t>;

constexpr std::array<unsigned, 3> kTableBits = {8, 10, 12};
constexpr const char* kUnreadable = "cannot read the file (for the corpus run bench/make-corpus): ";
constexpr const char* kWrongBytes = "the decoded bytes differ from the file: ";
constexpr const char* kWrongModel = "the counting update left another model than the real one: ";
constexpr const char* kNoTree = "the counting update left a model that is no tree";

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(kUnreadable + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Pack(const Bytes& plain, bool best) {
    runtime::TReadOnlyMemoryStream source(plain.data(), static_cast<std::int32_t>(plain.size()));
    runtime::TMemoryStream dest;
    codec::TCodecIo io(source, dest, static_cast<std::int32_t>(plain.size()), nullptr);
    if (best) {
        codec::LzhCompressBest(io);
    } else {
        codec::LzhCompress(io);
    }
    io.Finish();
    return std::move(dest.Bytes());
}

struct Stats {
    std::uint64_t symbols = 0;
    std::uint64_t literals = 0;
    std::uint64_t updatesExchanging = 0;  // updates with at least one exchange
    std::uint64_t exchanges = 0;
    std::uint64_t rebuilds = 0;
    // By depth: exchanges whose shallower node is at that depth, and decoded symbols
    // whose code has that length (a leaf's depth is its code length).
    std::vector<std::uint64_t> exchangeDepth = std::vector<std::uint64_t>(kNodeCount);
    std::vector<std::uint64_t> codeLength = std::vector<std::uint64_t>(kNodeCount);
    // Per table size: symbols after whose update the table is still valid, and the
    // entries that exchanges and rebuilds change (summed over the exchanges, so a
    // subtree that two exchanges of one update touch counts twice).
    std::array<std::uint64_t, kTableBits.size()> tableValid{};
    std::array<std::uint64_t, kTableBits.size()> entriesChanged{};
};

// A tree of 314 leaves is at most 313 levels deep: a walk or a climb that goes on past
// that is in a model that lost its shape, and would otherwise keep the program going round.
void CheckSteps(unsigned steps) {
    if (steps >= static_cast<unsigned>(kSymbolCount)) throw std::runtime_error(kNoTree);
}

// The depth of the node at position p: the root (626) is at depth 0.
unsigned DepthOf(const TLzhModel& m, unsigned p) {
    unsigned depth = 0;
    while (p != static_cast<unsigned>(kRoot)) {
        CheckSteps(depth);
        p = static_cast<unsigned>(m.HuffParent[p]);
        ++depth;
    }
    return depth;
}

// TLzhModel::UpdateModel, step for step, counting as it goes.
void CountingUpdate(TLzhModel& m, int symbol, Stats& stats) {
    unsigned shallowest = kNodeCount;  // the least depth of a node an exchange touched
    if (m.HuffWeight[kRoot] == kRebuildWeight) {
        m.RebuildModel();
        ++stats.rebuilds;
        shallowest = 0;
        for (std::size_t t = 0; t < kTableBits.size(); ++t) stats.entriesChanged[t] += 1u << kTableBits[t];
    }
    bool exchanged = false;
    auto c = static_cast<std::size_t>(m.HuffParent[static_cast<std::size_t>(kLeafBase + symbol)]);
    unsigned steps = 0;
    do {
        CheckSteps(steps++);
        const auto k = static_cast<std::uint16_t>(m.HuffWeight[c] + 1);
        m.HuffWeight[c] = k;
        if (k > m.HuffWeight[c + 1]) {
            std::size_t l = c + 2;
            while (k > m.HuffWeight[l]) ++l;
            --l;
            m.HuffWeight[c] = m.HuffWeight[l];
            m.HuffWeight[l] = k;
            const auto i = static_cast<std::size_t>(m.HuffChild[c]);
            const auto jx = static_cast<std::size_t>(m.HuffChild[l]);
            m.HuffChild[l] = static_cast<std::int16_t>(i);
            m.HuffChild[c] = static_cast<std::int16_t>(jx);
            m.HuffParent[i] = static_cast<std::int16_t>(l);
            if (i < kLeafBase) m.HuffParent[i + 1] = static_cast<std::int16_t>(l);
            m.HuffParent[jx] = static_cast<std::int16_t>(c);
            if (jx < kLeafBase) m.HuffParent[jx + 1] = static_cast<std::int16_t>(c);

            const unsigned dc = DepthOf(m, static_cast<unsigned>(c));
            const unsigned dl = DepthOf(m, static_cast<unsigned>(l));
            const unsigned d = std::min(dc, dl);
            ++stats.exchanges;
            ++stats.exchangeDepth[d];
            exchanged = true;
            shallowest = std::min(shallowest, d);
            for (std::size_t t = 0; t < kTableBits.size(); ++t) {
                const unsigned bits = kTableBits[t];
                if (dc < bits) stats.entriesChanged[t] += 1u << (bits - dc);
                if (dl < bits) stats.entriesChanged[t] += 1u << (bits - dl);
            }
            c = l;
        }
        c = static_cast<std::size_t>(m.HuffParent[c]);
    } while (c != 0);
    if (exchanged) ++stats.updatesExchanging;
    for (std::size_t t = 0; t < kTableBits.size(); ++t) {
        if (shallowest >= kTableBits[t]) ++stats.tableValid[t];
    }
}

// Bits of the stream, first bit most significant; past the end every bit is 0.
class BitReader {
public:
    explicit BitReader(const Bytes& bytes) : bytes_(bytes) {}
    unsigned ReadBits(unsigned n) {
        unsigned v = 0;
        for (unsigned k = 0; k < n; ++k) {
            const std::size_t byte = position_ >> 3;
            const auto shift = static_cast<unsigned>(7 - (position_ & 7));
            const unsigned bit = byte < bytes_.size() ? (static_cast<unsigned>(bytes_[byte]) >> shift) & 1u : 0u;
            v = (v << 1) | bit;
            ++position_;
        }
        return v;
    }

private:
    const Bytes& bytes_;
    std::size_t position_ = 0;
};

// Decodes `packed` as the decoders do, with the counting update, until it has produced
// the bytes of `plain`, and checks them and the model.
Stats Decode(const Bytes& packed, const Bytes& plain, const std::string& name) {
    Stats stats;
    TLzhModel model;
    TLzhModel check;  // driven by the real update
    model.ResetModel();
    check.ResetModel();
    std::array<std::uint8_t, kWindowSize> window{};
    std::fill(window.begin(), window.begin() + kStartFill, kStartByte);
    unsigned r = kStartFill;
    Bytes out;
    out.reserve(plain.size() + kMaxMatch);
    BitReader in(packed);
    auto put = [&](std::uint8_t b) {
        if (out.size() < plain.size() && b != plain[out.size()]) throw std::runtime_error(kWrongBytes + name);
        out.push_back(b);
        window[r] = b;
        r = (r + 1) & (kWindowSize - 1);
    };
    while (out.size() < plain.size()) {
        int c = model.HuffChild[kRoot];
        unsigned length = 0;
        while (c < kLeafBase) {
            CheckSteps(length);
            c = model.HuffChild[static_cast<std::size_t>(c) + in.ReadBits(1)];
            ++length;
        }
        const int symbol = c - kLeafBase;
        ++stats.symbols;
        ++stats.codeLength[length];
        CountingUpdate(model, symbol, stats);
        check.UpdateModel(symbol);
        if (symbol < 256) {
            ++stats.literals;
            put(static_cast<std::uint8_t>(symbol));
            continue;
        }
        const unsigned v = in.ReadBits(8);
        const unsigned bits = DistLen[v];
        const unsigned w = in.ReadBits(bits - 2);
        const unsigned distance = DistUpper[v] * 64u + (((v << (bits - 2)) + w) & 63u);
        const unsigned source = (r - distance - 1) & (kWindowSize - 1);
        for (int k = 0; k < symbol - kMatchSymbolBase; ++k) put(window[(source + static_cast<unsigned>(k)) & (kWindowSize - 1)]);
    }
    if (model.HuffWeight != check.HuffWeight || model.HuffChild != check.HuffChild ||
        model.HuffParent != check.HuffParent) {
        throw std::runtime_error(kWrongModel + name);
    }
    return stats;
}

double Share(std::uint64_t part, std::uint64_t whole) {
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void Report(const std::string& name, const Bytes& plain, const Bytes& packed, const Stats& s) {
    const auto symbols = static_cast<double>(s.symbols);
    std::printf("%s: %zu bytes, %zu packed\n", name.c_str(), plain.size(), packed.size());
    std::printf("  symbols decoded        %llu (%llu literals, %llu matches)\n",
                static_cast<unsigned long long>(s.symbols), static_cast<unsigned long long>(s.literals),
                static_cast<unsigned long long>(s.symbols - s.literals));
    std::printf("  model updates          %llu\n", static_cast<unsigned long long>(s.symbols));
    std::printf("  updates that exchange  %llu (%.2f %%)\n", static_cast<unsigned long long>(s.updatesExchanging),
                Share(s.updatesExchanging, s.symbols));
    std::printf("  exchanges              %llu (%.3f per symbol, %.3f per exchanging update)\n",
                static_cast<unsigned long long>(s.exchanges), static_cast<double>(s.exchanges) / symbols,
                s.updatesExchanging == 0 ? 0.0
                                         : static_cast<double>(s.exchanges) / static_cast<double>(s.updatesExchanging));
    std::printf("  rebuilds               %llu\n", static_cast<unsigned long long>(s.rebuilds));

    std::printf("  depth | exchanges (shallower node) | cumulative | symbols (code length) | cumulative\n");
    std::uint64_t exchangesSoFar = 0;
    std::uint64_t symbolsSoFar = 0;
    for (std::size_t d = 0; d < s.exchangeDepth.size(); ++d) {
        if (s.exchangeDepth[d] == 0 && s.codeLength[d] == 0) continue;
        exchangesSoFar += s.exchangeDepth[d];
        symbolsSoFar += s.codeLength[d];
        std::printf("  %5zu | %12llu %6.2f %% | %8.2f %% | %12llu %6.2f %% | %8.2f %%\n", d,
                    static_cast<unsigned long long>(s.exchangeDepth[d]), Share(s.exchangeDepth[d], s.exchanges),
                    Share(exchangesSoFar, s.exchanges), static_cast<unsigned long long>(s.codeLength[d]),
                    Share(s.codeLength[d], s.symbols), Share(symbolsSoFar, s.symbols));
    }

    std::uint64_t codeBits = 0;
    for (std::size_t d = 0; d < s.codeLength.size(); ++d) codeBits += d * s.codeLength[d];
    std::printf("  mean code length       %.3f bits\n", static_cast<double>(codeBits) / symbols);

    std::printf("  K  | codes <= K bits | table valid after the symbol | exchanges above depth K per symbol | "
                "entries changed per symbol\n");
    for (std::size_t t = 0; t < kTableBits.size(); ++t) {
        const unsigned bits = kTableBits[t];
        std::uint64_t shortCodes = 0;
        std::uint64_t touching = 0;
        for (unsigned d = 0; d <= bits; ++d) shortCodes += s.codeLength[d];
        for (unsigned d = 0; d < bits; ++d) touching += s.exchangeDepth[d];
        const double changed = static_cast<double>(s.entriesChanged[t]) / symbols;
        std::printf("  %2u | %13.2f %% | %26.2f %% | %34.3f | %8.2f of %u (%.2f %%)\n", bits,
                    Share(shortCodes, s.symbols), Share(s.tableValid[t], s.symbols),
                    static_cast<double>(touching) / symbols, changed, 1u << bits, 100.0 * changed / (1u << bits));
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        bool best = false;
        std::vector<std::string> files;
        for (int a = 1; a < argc; ++a) {
            if (std::strcmp(argv[a], "--best") == 0) {
                best = true;
            } else {
                files.emplace_back(argv[a]);
            }
        }
        if (files.empty()) {
            const char* dir = std::getenv("KIRV_CORPUS");
            const std::string corpus = dir != nullptr ? dir : "build/corpus";
            files = {corpus + "/pe.bin", corpus + "/text.bin"};
        }
        std::printf("encoder: %s\n", best ? "the better parse (--best)" : "the standard one");
        for (const std::string& file : files) {
            const Bytes plain = ReadFile(file);
            const Bytes packed = Pack(plain, best);
            const std::string name = file.substr(file.find_last_of('/') + 1);
            Report(name, plain, packed, Decode(packed, plain, name));
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lzh_exchange_stats: %s\n", e.what());
        return 1;
    }
}
