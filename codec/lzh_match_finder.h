// The LZH encoders' match finding: the string compares and the hash of a string's first
// three bytes that the encoders' hash chains share (lzh_encode.cpp, lzh_encode_best.cpp),
// and the match finder of 4096 binary search trees, node for node the same trees as the
// reference encoder (codec/reference/lzh_encode.cpp), which the standard encoder
// (lzh_encode_exact.cpp) and lzh_encode_best.cpp use.
//
// Every window position holds the 60-byte string that starts there. Strings are kept
// in binary search trees chosen by their first byte and a 4-bit mix of the next two;
// each node remembers how many leading bytes it shares with its parent (SharedPrefix),
// so that on the way down only the comparisons whose outcome is still open are made.
// The window has a 59-byte mirror after the ring so that no comparison wraps.
//
// Strings are compared eight bytes at a time (the first difference found from the lowest
// set bit of the two words' XOR, on this little-endian machine, and the order from the
// byte-swapped words); a node whose shared prefix differs from the key's needs no byte at
// all; the best match is a running maximum of one score (no branches); positions inside a
// match are put into the trees without looking for a match; and a node's parent link is
// replaced with a select. The symbol coder (lzh_bit_writer.h) keeps the code's path up
// the model tree for the model update.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/lzh_bit_writer.h"

namespace codec::lzh_encoder {

inline constexpr int kNil = kWindowSize;           // 4096
inline constexpr int kFirstRoot = kWindowSize + 1;  // 4097; roots 4097-8192
inline constexpr int kMirror = kMaxMatch - 1;       // 59 bytes repeated after the ring

static_assert(std::endian::native == std::endian::little, "the word compares find the first difference in the lowest byte");

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first j from `from` on (below 60) where the strings at a and b differ, or 60.
inline int FirstDifference(const std::uint8_t* a, const std::uint8_t* b, int from) {
    int j = from;
    while (j < kMaxMatch) {
        const std::uint64_t x = Load64(a + j) ^ Load64(b + j);
        if (x != 0) {
            j += std::countr_zero(x) >> 3;
            return j < kMaxMatch ? j : kMaxMatch;
        }
        j += 8;
    }
    return kMaxMatch;
}

// The first j from `from` (below 60) on where the strings at a and b differ, or 60; and
// whether a is the greater there. Reading the words most significant byte first, the
// greater word is the one with the greater first differing byte, so no byte is loaded
// again once the difference is found.
inline int CompareFrom(const std::uint8_t* a, const std::uint8_t* b, int from, bool& greater) {
    int j = from;
    for (;;) {
        const std::uint64_t x = Load64(a + j);
        const std::uint64_t y = Load64(b + j);
        if (x != y) {
            j += std::countr_zero(x ^ y) >> 3;
            greater = __builtin_bswap64(x) > __builtin_bswap64(y);
            return j < kMaxMatch ? j : kMaxMatch;
        }
        j += 8;
        if (j >= kMaxMatch) return kMaxMatch;
    }
}

// The hash chains' buckets: 2^kHashBits, by a string's first three bytes as a 24-bit
// key, the key's product with 2^32 / phi taken at its top bits. Each encoder forms the
// key in its own byte order, which decides the strings that share a bucket and so the
// candidates its bounded walks meet: its streams depend on it.
inline constexpr unsigned kHashBits = 14;

inline unsigned HashOf(std::uint32_t key) { return (key * 2654435761u) >> (32 - kHashBits); }

// The tree match finder, with the symbol coder that the tree encoders write through.
struct EncoderState : SymbolState {
    // 4156 as in the reference, and 8 more so that a word compare of the last bytes of
    // a string never reads past the array; bytes past a string never decide anything.
    std::array<std::uint8_t, kWindowSize + kMaxMatch + 8> window{};
    std::array<std::uint16_t, kWindowSize + 4098> TreeGreater{};  // nodes, nil, roots 4097-8192
    std::array<std::uint16_t, kWindowSize + 1> TreeLess{};
    std::array<std::uint16_t, kWindowSize + 2> TreeParent{};
    std::array<std::uint8_t, kWindowSize + 2> SharedPrefix{};
    std::uint16_t MatchLength = 0;
    std::uint16_t MatchDistance = 0;
};

class Encoder : public SymbolCoder {
public:
    Encoder(TCodecIo& io, EncoderState& s) : SymbolCoder(io, s), s_(s) {}

    void ResetTrees() {
        for (int root = kFirstRoot; root < kFirstRoot + kWindowSize; ++root) Greater(root) = kNil;
        for (int p = 0; p < kWindowSize; ++p) Parent(p) = kNil;
    }

    // Puts the string at r into its tree and leaves the longest match met on the way
    // (the nearest of equal length) in MatchLength and MatchDistance.
    //
    // On the way down, i is the number of leading bytes the key shares with the node
    // just visited, and SharedPrefix[p] (k) those p shares with that node. If k > i,
    // the key shares i bytes with p too and lies on the same side of it; if k < i, it
    // shares k bytes with p and lies on the other side (p differs from its parent at
    // byte k in the direction that put it on that side, and the key does not); only
    // if k == i must bytes be compared. Every node met is a match candidate: its score,
    // length * 4096 + (p - r) mod 4096, is highest for the longest and of those for the
    // nearest, so the best match is a running maximum (lengths below 3 never beat a
    // real match and are dropped at the end, as the reference never records them).
    // With kFindMatch false only the tree changes (the same way), and MatchLength and
    // MatchDistance are left alone: for positions inside a match, whose match nobody reads.
    template <bool kFindMatch = true>
    void InsertString(int r) {
        Greater(r) = kNil;
        Less(r) = kNil;
        unsigned best = 0;
        const std::uint8_t* key = &s_.window[static_cast<std::size_t>(r)];
        const unsigned x = static_cast<unsigned>(key[1] ^ key[2]);
        int p = kFirstRoot + key[0] + 256 * static_cast<int>((x ^ (x >> 4)) & 0x0F);
        bool greater = true;
        int i = 1;
        for (;;) {
            std::uint16_t& link = greater ? Greater(p) : Less(p);
            if (link == kNil) {
                link = static_cast<std::uint16_t>(r);
                Parent(r) = static_cast<std::uint16_t>(p);
                Prefix(r) = static_cast<std::uint8_t>(i);
                if constexpr (kFindMatch) TakeMatch(best);
                return;
            }
            p = link;
            const int k = Prefix(p);
            if (k == i) {
                const std::uint8_t* other = &s_.window[static_cast<std::size_t>(p)];
                i = CompareFrom(key, other, i, greater);
                if (i >= kMaxMatch) break;
            } else {
                greater = greater != (k < i);
                i = k < i ? k : i;
            }
            if constexpr (kFindMatch) best = std::max(best, Score(i, p, r));
        }
        if constexpr (kFindMatch) TakeMatch(Score(kMaxMatch, p, r));
        // The string at r equals the one at p in all 60 bytes: r takes p's place.
        Prefix(r) = Prefix(p);
        Parent(r) = Parent(p);
        Less(r) = Less(p);
        Greater(r) = Greater(p);
        Parent(Less(p)) = static_cast<std::uint16_t>(r);
        Parent(Greater(p)) = static_cast<std::uint16_t>(r);
        ReplaceChildLink(Parent(p), p, r);
        Parent(p) = kNil;
    }

    void RemoveString(int p) {
        if (Parent(p) == kNil) return;
        int q;
        if (Greater(p) == kNil) {
            q = Less(p);
            if (q != kNil) ReattachPrefix(Parent(p), p, q);
        } else if (Less(p) == kNil) {
            q = Greater(p);
            ReattachPrefix(Parent(p), p, q);
        } else {
            q = Less(p);
            if (Greater(q) != kNil) {
                do q = Greater(q);
                while (Greater(q) != kNil);
                if (Less(q) != kNil) ReattachPrefix(Parent(q), q, Less(q));
                MeasurePrefix(1, q, Less(p));
                Greater(Parent(q)) = Less(q);
                Parent(Less(q)) = Parent(q);
                Less(q) = Less(p);
                Parent(Less(p)) = static_cast<std::uint16_t>(q);
            }
            MeasurePrefix(1, Parent(p), q);
            MeasurePrefix(1, q, Greater(p));
            Greater(q) = Greater(p);
            Parent(Greater(p)) = static_cast<std::uint16_t>(q);
        }
        Parent(q) = Parent(p);
        ReplaceChildLink(Parent(p), p, q);
        Parent(p) = kNil;
    }

private:
    std::uint16_t& Greater(int node) { return s_.TreeGreater[static_cast<std::size_t>(node)]; }
    std::uint16_t& Less(int node) { return s_.TreeLess[static_cast<std::size_t>(node)]; }
    std::uint16_t& Parent(int node) { return s_.TreeParent[static_cast<std::size_t>(node)]; }
    std::uint8_t& Prefix(int node) { return s_.SharedPrefix[static_cast<std::size_t>(node)]; }

    static unsigned Score(int length, int p, int r) {
        return static_cast<unsigned>(length) << 12 | (static_cast<unsigned>(p - r) & (kWindowSize - 1));
    }

    // The match of the highest score, if 3 bytes or longer; else MatchLength 0 and
    // MatchDistance as it was.
    void TakeMatch(unsigned best) {
        if (best >> 12 < kMinMatch) {
            s_.MatchLength = 0;
            return;
        }
        s_.MatchLength = static_cast<std::uint16_t>(best >> 12);
        s_.MatchDistance = static_cast<std::uint16_t>(kWindowSize - 1 - (best & (kWindowSize - 1)));
    }

    // Points the link of `parent` that led to `from` at `to`.
    // (A select, not a branch: which side a node hangs on is a coin toss. A root has
    // only the greater link, so its other candidate is the nil node's, never written.)
    void ReplaceChildLink(int parent, int from, int to) {
        std::uint16_t* const greater = &Greater(parent);
        std::uint16_t* const less = &Less(parent < kNil ? parent : kNil);
        *(*greater == from ? greater : less) = static_cast<std::uint16_t>(to);
    }

    // SharedPrefix[b] := the leading bytes that the strings at a and b share, the first k known equal.
    void MeasurePrefix(int k, int a, int b) {
        if (a >= kWindowSize) {
            Prefix(b) = 1;
            return;
        }
        const std::uint8_t* x = &s_.window[static_cast<std::size_t>(a)];
        const std::uint8_t* y = &s_.window[static_cast<std::size_t>(b)];
        Prefix(b) = static_cast<std::uint8_t>(k >= kMaxMatch ? k : FirstDifference(x, y, k));
    }

    // q, a child of p, moves up to hang directly below a, the parent of p.
    void ReattachPrefix(int a, int p, int q) {
        const int x = Prefix(p);
        const int y = Prefix(q);
        if (x == y) {
            MeasurePrefix(x, a, q);
        } else if (x < y) {
            Prefix(q) = static_cast<std::uint8_t>(x);
        }
    }

    EncoderState& s_;
};

}  // namespace codec::lzh_encoder
