// The LZH encoder that chooses its matches by their cost (kirv encode --best,
// TArchiveCodec::BestPacking): a parse that minimises the bits. It writes streams that
// LzhExpand reads unchanged, but not the standard encoder's bits.
//
// Matches. The trees of lzh_match_finder.h are fed exactly as in LzhCompress, every position
// in turn, and give the longest match. Since a nearer distance can be cheaper (the upper
// 6 bits of the distance value have codes of 3 to 8 bits), a second structure finds the
// nearest match of every shorter length: a chain per hash of the first three bytes,
// walked from the nearest position. Of those, a position keeps for each distance code
// length the longest match (at most 6: every other length is a piece of one of them).
//
// The parse. For a block of positions the cheapest way through is worked out backwards,
// a literal or a match of some length at each step. A symbol costs the mean of its code
// length in the model as the block starts and the ideal length of its weight in that
// model, -log2(weight / root weight), in 1/64 bits: the code lengths change by whole bits
// as the weights cross, and the mean follows those changes better than either (measured).
// Of equal costs the longer step wins. The symbols are then written from the front with
// the adaptive model and the fixed distance code. The last kHorizon positions of a block
// are parsed again with the next one: the cost of what follows the block is not known
// there, and deciding them early costs more than the parse of those positions twice.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "codec/lzh.h"
#include "codec/lzh_match_finder.h"

namespace codec {

using namespace lzh_encoder;

namespace {

constexpr unsigned kBlock = 2048;
constexpr unsigned kHorizon = 512;
// Chain positions looked at per position; deeper walks find almost nothing more (the
// trees give the longest match anyway): 16 gets all but 0.01 % of an unbounded walk.
constexpr unsigned kDepth = 16;
// The distance code gives 6 code lengths, so a position has at most 6 matches worth
// keeping: for each code length, the longest match whose distance value has it.
constexpr unsigned kChoices = 6;
constexpr unsigned kFarthest = kWindowSize - kMaxMatch - 1;  // 4035: the trees hold nothing older
constexpr std::uint32_t kCostScale = 64;  // costs in 1/64 bits

// What a position offers: its literal, and matches with lengths rising and distance
// values rising with them, each distance cheaper to send than the next; choice j serves
// every length above choice j - 1's (or from 3) up to its own.
struct Site {
    std::uint8_t byte;
    std::uint8_t choices;
    std::array<std::uint8_t, kChoices> length;
    std::array<std::uint16_t, kChoices> distance;
};

// The chains' key of the string at p: its three bytes, the first highest.
unsigned KeyOf(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// Positions by the hash of the three bytes that start there, each linked to the one
// before it with the same hash. Positions are counted from kWindowSize on (so that 0 ends
// every chain); a position's link sits at its window index, and a chain is walked only
// as far back as the trees reach, where no link has been overwritten yet.
struct Chains {
    std::array<std::uint32_t, std::size_t{1} << kHashBits> head{};
    std::array<std::uint32_t, kWindowSize> previous{};

    void Add(const std::uint8_t* bytes, unsigned index, std::uint32_t position) {
        const unsigned h = HashOf(KeyOf(bytes));
        previous[index] = head[h];
        head[h] = position;
    }
};

struct BestState {
    EncoderState encoder;
    Chains chains;
    std::array<Site, kBlock> site{};
    std::array<std::uint32_t, kBlock + 1> cost{};
    std::array<std::uint8_t, kBlock> step{};
    std::array<std::uint16_t, kBlock> stepDistance{};
    std::array<std::uint32_t, kSymbolCount> bits{};
    std::array<std::uint16_t, kMaxMatch + 1> nearest{};
};

// Symbol costs (in 1/64 bits) from the model as it stands.
void MeasureCosts(const TLzhModel& model, std::array<std::uint32_t, kSymbolCount>& bits) {
    const double root = model.HuffWeight[kRoot];
    for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
        const auto leaf = static_cast<std::size_t>(model.HuffParent[static_cast<std::size_t>(kLeafBase + symbol)]);
        unsigned length = 0;
        for (std::size_t k = leaf; k != kRoot; k = static_cast<std::size_t>(model.HuffParent[k])) ++length;
        const double ideal = std::log2(root / model.HuffWeight[leaf]);
        bits[static_cast<std::size_t>(symbol)] =
            static_cast<std::uint32_t>(std::lround(kCostScale * (length + ideal) / 2));
    }
}

// Works out the cheapest steps through site[0..count): step[i] is 1 for the literal or
// the length of the match at stepDistance[i].
void Parse(BestState& b, unsigned count) {
    b.cost[count] = 0;
    for (unsigned i = count; i-- > 0;) {
        const Site& here = b.site[i];
        std::uint32_t best = b.cost[i + 1] + b.bits[here.byte];
        unsigned choice = 1;
        unsigned choiceDistance = 0;
        const unsigned room = count - i;
        unsigned length = kMinMatch;
        for (unsigned j = 0; j < here.choices; ++j) {
            const unsigned upTo = std::min<unsigned>(here.length[j], room);
            const std::uint32_t distanceBits = (DistCodeLen[here.distance[j] >> 6] + 6u) * kCostScale;
            for (; length <= upTo; ++length) {
                const std::uint32_t c = b.cost[i + length] + b.bits[length + kMatchSymbolBase] + distanceBits;
                if (c <= best) {
                    best = c;
                    choice = length;
                    choiceDistance = here.distance[j];
                }
            }
        }
        b.cost[i] = best;
        b.step[i] = static_cast<std::uint8_t>(choice);
        b.stepDistance[i] = static_cast<std::uint16_t>(choiceDistance);
    }
}

}  // namespace

void LzhCompressBest(TCodecIo& io) {
    auto state = std::make_unique<BestState>();
    BestState& b = *state;
    EncoderState& s = b.encoder;
    Encoder encoder(io, s);
    s.model.ResetModel();
    encoder.ResetTrees();
    std::memset(s.window.data(), kStartByte, kStartFill);
    std::uint32_t position = kWindowSize + kStartFill;  // of r, counted as in Chains
    unsigned oldest = 0;
    unsigned r = kStartFill;
    unsigned n = 0;
    while (n < static_cast<unsigned>(kMaxMatch)) {
        const std::uint8_t c = io.FetchByte();
        if (io.EndOfInput) break;
        s.window[r + n] = c;
        ++n;
    }
    if (n == 0) return;
    for (unsigned i = kMaxMatch; i >= 1; --i) {
        encoder.InsertString(static_cast<int>(r - i));
        b.chains.Add(&s.window[r - i], r - i, position - i);
    }
    encoder.InsertString(static_cast<int>(r));

    // Moves r on by one position, reading a byte while input lasts.
    bool inputEnded = false;
    const auto advance = [&]() {
        b.chains.Add(&s.window[r], r, position);
        ++position;
        if (!inputEnded) {
            const std::uint8_t c = io.FetchByte();
            if (io.EndOfInput) {
                inputEnded = true;
            } else {
                encoder.RemoveString(static_cast<int>(oldest));
                s.window[oldest] = c;
                if (oldest < kMirror) s.window[oldest + kWindowSize] = c;
                oldest = (oldest + 1) & (kWindowSize - 1);
                r = (r + 1) & (kWindowSize - 1);
                encoder.InsertString(static_cast<int>(r));
                return;
            }
        }
        encoder.RemoveString(static_cast<int>(oldest));
        oldest = (oldest + 1) & (kWindowSize - 1);
        r = (r + 1) & (kWindowSize - 1);
        if (--n > 0) encoder.InsertString(static_cast<int>(r));
    };

    // Notes in `here` what position r offers.
    const auto survey = [&](Site& here) {
        here.byte = s.window[r];
        here.choices = 0;
        const unsigned longest = std::min({static_cast<unsigned>(s.MatchLength), n, static_cast<unsigned>(kMaxMatch)});
        if (longest < static_cast<unsigned>(kMinMatch)) return;
        // nearest[length]: the smallest distance value known to give a match of that length.
        std::uint16_t* const nearest = b.nearest.data();
        std::fill(nearest + kMinMatch, nearest + longest + 1, 0xFFFF);
        nearest[longest] = s.MatchDistance;
        const std::uint8_t* key = &s.window[r];
        unsigned found = kMinMatch - 1;
        std::uint32_t p = b.chains.head[HashOf(KeyOf(key))];
        for (unsigned depth = 0; depth < kDepth && p != 0 && position - p <= kFarthest + 1; ++depth) {
            const unsigned at = p & (kWindowSize - 1);
            const std::uint8_t* other = &s.window[at];
            if (other[found] == key[found]) {
                const unsigned length = std::min(static_cast<unsigned>(FirstDifference(key, other, 0)), longest);
                if (length > found) {
                    const auto d = static_cast<std::uint16_t>(position - p - 1);
                    if (d < nearest[length]) nearest[length] = d;
                    found = length;
                    if (found >= longest) break;
                }
            }
            p = b.chains.previous[at];
        }
        // Every match is one of each shorter length too: the nearest for a length is the
        // nearest of all at least that long.
        unsigned best = 0xFFFF;
        for (unsigned length = longest; length >= static_cast<unsigned>(kMinMatch); --length) {
            best = std::min<unsigned>(best, nearest[length]);
            nearest[length] = static_cast<std::uint16_t>(best);
        }
        for (unsigned length = kMinMatch; length <= longest; ++length) {
            const unsigned d = nearest[length];
            const unsigned last = here.choices - 1u;
            if (here.choices > 0 && DistCodeLen[here.distance[last] >> 6] == DistCodeLen[d >> 6]) {
                here.length[last] = static_cast<std::uint8_t>(length);
                here.distance[last] = static_cast<std::uint16_t>(d);
            } else {
                here.length[here.choices] = static_cast<std::uint8_t>(length);
                here.distance[here.choices] = static_cast<std::uint16_t>(d);
                ++here.choices;
            }
        }
    };

    unsigned count = 0;
    for (bool last = false; !last;) {
        while (count < kBlock && n > 0) {
            survey(b.site[count]);
            ++count;
            advance();
        }
        last = n == 0;
        MeasureCosts(s.model.model, b.bits);
        Parse(b, count);
        const unsigned decided = last ? count : count - kHorizon;
        unsigned i = 0;
        while (i < decided) {
            const unsigned length = b.step[i];
            if (length == 1) {
                encoder.EncodeSymbol(b.site[i].byte);
            } else {
                encoder.EncodeSymbol(static_cast<int>(length) + kMatchSymbolBase);
                encoder.EncodeDistance(b.stepDistance[i]);
            }
            i += length;
        }
        std::copy(b.site.begin() + i, b.site.begin() + count, b.site.begin());
        count -= i;
    }
    encoder.FlushBits();
}

}  // namespace codec
