// The LZH encoder packing uses by default: the same stream format as the standard
// encoder (LzhCompressExact), which LzhExpand reads unchanged, found with a search
// whose cost per position is bounded, so that packing takes time linear in the input
// whatever its bytes.
//
// The standard encoder's trees give the longest match at every position, but their
// depth depends on the order in which strings arrive: sorted lines (counters, word
// lists, timestamps) make each tree a chain and every insertion a walk over up to the
// window's 4096 strings. Here the candidates are the earlier positions with the same
// three leading bytes, kept in one chain per hash and visited from the nearest on; a
// walk looks at no more than kMaxChain of them and ends at a match of 60 bytes (or of
// the bytes left).
//
// The parse is lazy: a match found at one position is sent only if the next position
// offers none longer; otherwise a literal goes first and the next match is taken up.
// That makes up for the matches the bounded walk misses: on program files and text the
// streams are about as small as the standard encoder's (docs/performance.md).
//
// Positions are counted over the whole run, the start content of 4036 spaces before the
// input (kOrigin is the first input byte), so that a chain entry never needs a wrap. A
// match reaches back at most 4036 bytes (a distance value of at most 4035), as far as the
// standard encoder's window lets it: the decoder's window holds the start content there.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/lzh.h"
#include "codec/lzh_match_finder.h"

namespace codec {

using namespace lzh_encoder;

namespace {

constexpr unsigned kReach = kStartFill;          // 4036: the farthest a match starts back
constexpr unsigned kOrigin = 1u << 16;           // position of the first input byte
constexpr unsigned kHistory = kWindowSize;       // bytes kept before the current position
constexpr unsigned kBlock = 1u << 16;            // input read per refill of the buffer
constexpr unsigned kSlack = 2 * kMaxMatch + 8;   // word loads past the last byte read
constexpr unsigned kLookAhead = kMaxMatch + 1;   // a position and the next one's match

// Search limits (measured on the corpus, docs/performance.md): chain positions looked
// at per search; a quarter of them once the match waiting to be sent has kGoodLength
// bytes; and no search at all for the next position once it has kLazyLength. Walks of
// 48 positions pack the corpus 1 % smaller than these at 1.4 times the time.
constexpr unsigned kMaxChain = 12;
constexpr unsigned kGoodLength = 8;
constexpr unsigned kLazyLength = 24;

// The chains' key of the string at p: its three bytes, the first lowest (a word load:
// the buffer has slack past the last byte).
unsigned KeyOf(const std::uint8_t* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word & 0xFFFFFFu;
}

struct ChainState : SymbolState {
    // Chains end at position 0, farther back than any reach from kOrigin on.
    std::array<std::uint32_t, 1u << kHashBits> head{};   // per hash: the nearest position
    std::array<std::uint32_t, kWindowSize> previous{};  // per position mod 4096: the next farther one
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kHistory + kBlock + kSlack);
    std::uint32_t base = kOrigin - kHistory;  // the position of bytes[0]
    std::uint32_t end = kOrigin;              // one past the last byte read
    bool endOfInput = false;
};

class ChainEncoder : public SymbolCoder {
public:
    ChainEncoder(TCodecIo& io, ChainState& s) : SymbolCoder(io, s), io_(io), s_(s) {}

    void Run() {
        s_.model.ResetModel();
        std::memset(&s_.bytes[kHistory - kStartFill], kStartByte, kStartFill);
        Fill();
        if (s_.end == kOrigin) return;  // an empty input packs to nothing
        for (std::uint32_t p = kOrigin - kMaxMatch; p < kOrigin; ++p) Insert(p);

        // The lazy parse. `waiting` is a match (of `waitingLength` bytes, 0 for none)
        // found at pos - 1 and not yet sent; `pending` says that pos - 1 is not yet coded.
        std::uint32_t pos = kOrigin;
        bool pending = false;
        unsigned waitingLength = 0;
        std::uint32_t waitingFrom = 0;
        while (pos < s_.end || pending) {
            if (s_.end - pos < kLookAhead && !s_.endOfInput) Slide(pos);
            const unsigned avail = pos < s_.end ? s_.end - pos : 0;
            unsigned length = 0;
            std::uint32_t from = 0;
            if (avail >= static_cast<unsigned>(kMinMatch)) {
                if (waitingLength < kLazyLength) {
                    const unsigned chain = waitingLength >= kGoodLength ? kMaxChain / 4 : kMaxChain;
                    length = Search(pos, std::min(avail, static_cast<unsigned>(kMaxMatch)), waitingLength, chain, from);
                }
                Insert(pos);
            }
            if (pending && waitingLength >= static_cast<unsigned>(kMinMatch) && length <= waitingLength) {
                // The match at pos - 1 is not bettered: send it and step over it.
                EncodeSymbol(static_cast<int>(waitingLength) + kMatchSymbolBase);
                EncodeDistance(pos - 1 - waitingFrom - 1);
                const std::uint32_t next = pos - 1 + waitingLength;
                for (std::uint32_t p = pos + 1; p < next; ++p) Insert(p);
                pos = next;
                pending = false;
                waitingLength = 0;
                continue;
            }
            if (pending) EncodeSymbol(At(pos - 1));
            if (pos == s_.end) break;
            pending = true;
            waitingLength = length;
            waitingFrom = from;
            ++pos;
        }
        FlushBits();
    }

private:
    std::uint8_t At(std::uint32_t pos) const { return s_.bytes[pos - s_.base]; }
    const std::uint8_t* Bytes(std::uint32_t pos) const { return &s_.bytes[pos - s_.base]; }

    // Reads input until the buffer is full or the input ends.
    void Fill() {
        const std::uint32_t limit = s_.base + kHistory + kBlock;
        std::uint8_t* out = &s_.bytes[s_.end - s_.base];
        while (s_.end < limit && !s_.endOfInput) {
            const std::uint8_t c = io_.FetchByte();
            if (io_.EndOfInput) {
                s_.endOfInput = true;
                break;
            }
            *out++ = c;
            ++s_.end;
        }
    }

    // Moves the last kHistory bytes before pos and those from pos on to the front of the
    // buffer and reads on.
    void Slide(std::uint32_t pos) {
        const std::uint32_t keepFrom = pos - kHistory;
        std::memmove(s_.bytes.data(), Bytes(keepFrom), s_.end - keepFrom);
        s_.base = keepFrom;
        Fill();
    }

    // Needs the three bytes at p (a position with fewer is never a match's start).
    void Insert(std::uint32_t p) {
        if (s_.end - p < 3 && p >= kOrigin) return;
        std::uint32_t& head = s_.head[HashOf(KeyOf(Bytes(p)))];
        s_.previous[p & (kWindowSize - 1)] = head;
        head = p;
    }

    // The longest match of more than `atLeast` bytes (up to `limit`) at pos among the
    // first `chain` candidates, the nearest of equal length; 0 if none. pos is not yet
    // in its chain.
    unsigned Search(std::uint32_t pos, unsigned limit, unsigned atLeast, unsigned chain, std::uint32_t& from) const {
        if (atLeast >= limit) return 0;
        const std::uint8_t* key = Bytes(pos);
        unsigned best = std::max(atLeast, static_cast<unsigned>(kMinMatch) - 1);
        unsigned found = 0;
        std::uint32_t candidate = s_.head[HashOf(KeyOf(key))];
        while (pos - candidate <= kReach && chain-- > 0) {
            const std::uint8_t* other = Bytes(candidate);
            if (other[best] == key[best]) {
                const auto length = static_cast<unsigned>(FirstDifference(key, other, 0));
                if (length > best) {
                    from = candidate;
                    found = best = std::min(length, limit);
                    if (best >= limit) break;
                }
            }
            candidate = s_.previous[candidate & (kWindowSize - 1)];
        }
        return found;
    }

    TCodecIo& io_;
    ChainState& s_;
};

}  // namespace

void LzhCompress(TCodecIo& io) {
    auto state = std::make_unique<ChainState>();
    ChainEncoder(io, *state).Run();
}

}  // namespace codec
