// The machinery both LZH encoders share (lzh_encode.cpp: the standard encoder,
// lzh_encode_best.cpp: the one that chooses its matches by their cost): the match
// finder of 4096 binary search trees, node for node the same trees as the reference
// encoder (codec/reference/lzh_encode.cpp), the bit writer and the symbol coder.
//
// Every window position holds the 60-byte string that starts there. Strings are kept
// in binary search trees chosen by their first byte and a 4-bit mix of the next two;
// each node remembers how many leading bytes it shares with its parent (SharedPrefix),
// so that on the way down only the comparisons whose outcome is still open are made.
// The window has a 59-byte mirror after the ring so that no comparison wraps.
//
// What is faster than the reference: strings are compared eight bytes at a time (the
// first difference found from the lowest set bit of the two words' XOR, on this
// little-endian machine), the best match is kept in locals during the search, and the
// model update uses the faster search of lzh_fast_model.h. (Packing the trees into one
// word per node, and a search without the branch between its three cases, were tried
// and measured slower: the search is bound by the chain of loads from node to node.)
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/codec_io.h"
#include "codec/lzh_fast_model.h"

namespace codec::lzh_encoder {

using namespace lzh;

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

struct EncoderState {
    TFastModel model;
    // 4156 as in the reference, and 8 more so that a word compare of the last bytes of
    // a string never reads past the array; bytes past a string never decide anything.
    std::array<std::uint8_t, kWindowSize + kMaxMatch + 8> window{};
    std::array<std::uint16_t, kWindowSize + 4098> TreeGreater{};  // nodes, nil, roots 4097-8192
    std::array<std::uint16_t, kWindowSize + 1> TreeLess{};
    std::array<std::uint16_t, kWindowSize + 2> TreeParent{};
    std::array<std::uint8_t, kWindowSize + 2> SharedPrefix{};
    std::uint16_t MatchLength = 0;
    std::uint16_t MatchDistance = 0;
    std::uint16_t OutBits = 0;
    std::uint8_t OutBitCount = 0;
};

class Encoder {
public:
    Encoder(TCodecIo& io, EncoderState& s) : io_(io), s_(s) {}

    void ResetTrees() {
        for (int root = kFirstRoot; root < kFirstRoot + kWindowSize; ++root) Greater(root) = kNil;
        for (int p = 0; p < kWindowSize; ++p) Parent(p) = kNil;
    }

    // Puts the string at r into its tree and leaves the longest match met on the way
    // (the nearest of equal length) in MatchLength and MatchDistance.
    void InsertString(int r) {
        Greater(r) = kNil;
        Less(r) = kNil;
        unsigned matchLength = 0;
        unsigned matchDistance = s_.MatchDistance;
        const std::uint8_t* key = &s_.window[static_cast<std::size_t>(r)];
        const unsigned x = static_cast<unsigned>(key[1] ^ key[2]);
        int p = kFirstRoot + key[0] + 256 * static_cast<int>((x ^ (x >> 4)) & 0x0F);
        int d = 1;
        int i = 1;
        for (;;) {
            std::uint16_t& link = d >= 0 ? Greater(p) : Less(p);
            if (link == kNil) {
                link = static_cast<std::uint16_t>(r);
                Parent(r) = static_cast<std::uint16_t>(p);
                Prefix(r) = static_cast<std::uint8_t>(i);
                s_.MatchLength = static_cast<std::uint16_t>(matchLength);
                s_.MatchDistance = static_cast<std::uint16_t>(matchDistance);
                return;
            }
            p = link;
            const int k = Prefix(p);
            const std::uint8_t* other = &s_.window[static_cast<std::size_t>(p)];
            if (k < i) {
                i = k;
                d = key[i] - other[i];
            } else if (k == i) {
                i = FirstDifference(key, other, i);
                d = i < kMaxMatch ? key[i] - other[i] : 0;
            }
            if (i >= kMinMatch) {
                const auto e = static_cast<unsigned>(((r - p) & (kWindowSize - 1)) - 1);
                const auto length = static_cast<unsigned>(i);
                if (length > matchLength) {
                    matchDistance = e;
                    matchLength = length;
                    if (i >= kMaxMatch) break;
                } else if (length == matchLength && e < matchDistance) {
                    matchDistance = e;
                }
            }
        }
        s_.MatchLength = static_cast<std::uint16_t>(matchLength);
        s_.MatchDistance = static_cast<std::uint16_t>(matchDistance);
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

    void WriteBits(unsigned n, unsigned v) {
        s_.OutBits = static_cast<std::uint16_t>(s_.OutBits | (v >> s_.OutBitCount));
        s_.OutBitCount = static_cast<std::uint8_t>(s_.OutBitCount + n);
        if (s_.OutBitCount >= 8) {
            io_.EmitByte(static_cast<std::uint8_t>(s_.OutBits >> 8));
            s_.OutBitCount = static_cast<std::uint8_t>(s_.OutBitCount - 8);
            if (s_.OutBitCount >= 8) {
                io_.EmitByte(static_cast<std::uint8_t>(s_.OutBits));
                s_.OutBitCount = static_cast<std::uint8_t>(s_.OutBitCount - 8);
                s_.OutBits = static_cast<std::uint16_t>(v << (n - s_.OutBitCount));
            } else {
                s_.OutBits = static_cast<std::uint16_t>(s_.OutBits << 8);
            }
        }
    }

    void EncodeSymbol(int c) {
        std::uint32_t code = 0;
        unsigned length = 0;
        int k = s_.model.model.HuffParent[static_cast<std::size_t>(kLeafBase + c)];
        do {
            code = (code >> 1) | (static_cast<std::uint32_t>(k & 1) << 31);
            ++length;
            k = s_.model.model.HuffParent[static_cast<std::size_t>(k)];
        } while (k != kRoot);
        if (length <= 16) {
            WriteBits(length, code >> 16);
        } else {
            WriteBits(16, code >> 16);
            WriteBits(length - 16, code & 0xFFFFu);
        }
        s_.model.UpdateModel(c);
    }

    void EncodeDistance(unsigned distance) {
        const unsigned upper = distance >> 6;
        WriteBits(DistCodeLen[upper], static_cast<unsigned>(DistCode[upper]) << 8);
        WriteBits(6, (distance & 63u) << 10);
    }

    void FlushBits() {
        if (s_.OutBitCount != 0) io_.EmitByte(static_cast<std::uint8_t>(s_.OutBits >> 8));
    }

private:
    std::uint16_t& Greater(int node) { return s_.TreeGreater[static_cast<std::size_t>(node)]; }
    std::uint16_t& Less(int node) { return s_.TreeLess[static_cast<std::size_t>(node)]; }
    std::uint16_t& Parent(int node) { return s_.TreeParent[static_cast<std::size_t>(node)]; }
    std::uint8_t& Prefix(int node) { return s_.SharedPrefix[static_cast<std::size_t>(node)]; }

    // Points the link of `parent` that led to `from` at `to`.
    void ReplaceChildLink(int parent, int from, int to) {
        if (Greater(parent) == from) {
            Greater(parent) = static_cast<std::uint16_t>(to);
        } else {
            Less(parent) = static_cast<std::uint16_t>(to);
        }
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

    TCodecIo& io_;
    EncoderState& s_;
};

}  // namespace codec::lzh_encoder
