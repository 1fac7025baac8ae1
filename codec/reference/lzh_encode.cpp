// The LZH encoder: greedy parsing over a match finder of 4096 binary search trees.
//
// Every window position holds the 60-byte string that starts there. Strings are kept
// in binary search trees chosen by their first byte and a 4-bit mix of the next two;
// each node remembers how many leading bytes it shares with its parent (SharedPrefix),
// so that on the way down only the comparisons whose outcome is still open are made.
// The window has a 59-byte mirror after the ring so that no comparison wraps.
#include <memory>

#include "codec/reference/reference.h"
#include "codec/lzh_model.h"

namespace codec::reference {

namespace {

using namespace lzh;

constexpr int kNil = kWindowSize;           // 4096
// One root per first byte and 4-bit mix: 4097 + 255 + 256 * 15 = 8192 is the last. A root has only
// a Greater link, which is why TreeLess has no room for roots.
constexpr int kFirstRoot = kWindowSize + 1;  // 4097; roots 4097-8192
constexpr int kMirror = kMaxMatch - 1;       // 59 bytes repeated after the ring

struct EncoderState {
    TLzhModel model;
    std::array<std::uint8_t, kWindowSize + kMaxMatch> window{};  // 4156; the last byte is unused
    std::array<std::uint16_t, kWindowSize + 4098> TreeGreater{};  // nodes, nil, roots 4097-8192
    std::array<std::uint16_t, kWindowSize + 1> TreeLess{};
    std::array<std::uint16_t, kWindowSize + 2> TreeParent{};
    std::array<std::uint8_t, kWindowSize + 2> SharedPrefix{};
    // Set by each InsertString for the string just inserted, together with MatchDistance; the next
    // insertion overwrites both.
    std::uint16_t MatchLength = 0;
    std::uint16_t MatchDistance = 0;
    // Pending bits sit at the top with zeros below them; between writes fewer than 8 are pending.
    std::uint16_t OutBits = 0;
    std::uint8_t OutBitCount = 0;
};

class Encoder {
public:
    Encoder(TCodecIo& io, EncoderState& s) : io_(io), s_(s) {}

    // A nil parent marks a position as being in no tree, so RemoveString can be called for
    // positions never inserted. Child links need no reset because InsertString sets them.
    void ResetTrees() {
        for (int root = kFirstRoot; root < kFirstRoot + kWindowSize; ++root) Greater(root) = kNil;
        for (int p = 0; p < kWindowSize; ++p) Parent(p) = kNil;
    }

    // Adds the string at r, which must not be in a tree, and records the longest match met on the
    // way down, the nearest one on a tie. Throughout the walk, i is the number of leading bytes
    // shared with the node just passed and d the sign of the first difference.
    void InsertString(int r) {
        Greater(r) = kNil;
        Less(r) = kNil;
        s_.MatchLength = 0;
        const std::uint8_t* key = &s_.window[static_cast<std::size_t>(r)];
        const unsigned x = static_cast<unsigned>(key[1] ^ key[2]);
        // Strings that agree in three bytes land in the same tree, so no usable match is missed.
        // For bytes 0x41, 0x12, 0x34, x is 0x26, the mix is 4 and the root is 4097 + 65 + 1024 =
        // 5186.
        int p = kFirstRoot + key[0] + 256 * static_cast<int>((x ^ (x >> 4)) & 0x0F);
        int d = 1;
        int i = 1;
        for (;;) {
            std::uint16_t& link = d >= 0 ? Greater(p) : Less(p);
            if (link == kNil) {
                link = static_cast<std::uint16_t>(r);
                Parent(r) = static_cast<std::uint16_t>(p);
                Prefix(r) = static_cast<std::uint8_t>(i);
                return;
            }
            p = link;
            const int k = Prefix(p);
            const std::uint8_t* other = &s_.window[static_cast<std::size_t>(p)];
            // With k < i, p leaves its parent's string at byte k, where the new string still
            // follows it, so that byte decides. With k == i, comparing must go on from i. With k >
            // i, p has the same byte i as its parent, so i and d both still hold.
            if (k < i) {
                i = k;
                d = key[i] - other[i];
            } else if (k == i) {
                while (i < kMaxMatch) {
                    d = key[i] - other[i];
                    if (d != 0) break;
                    ++i;
                }
            }
            if (i >= kMinMatch) {
                // The mask handles wrapping: for r = 5 and p = 4090 the gap is 11, so e is 10.
                const auto e = static_cast<std::uint16_t>(((r - p) & (kWindowSize - 1)) - 1);
                if (i > s_.MatchLength) {
                    s_.MatchDistance = e;
                    s_.MatchLength = static_cast<std::uint16_t>(i);
                    if (i >= kMaxMatch) break;
                } else if (i == s_.MatchLength && e < s_.MatchDistance) {
                    s_.MatchDistance = e;
                }
            }
        }
        // The string at r equals the one at p in all 60 bytes: r takes p's place.
        Prefix(r) = Prefix(p);
        Parent(r) = Parent(p);
        Less(r) = Less(p);
        Greater(r) = Greater(p);
        Parent(Less(p)) = static_cast<std::uint16_t>(r);
        Parent(Greater(p)) = static_cast<std::uint16_t>(r);
        ReplaceChildLink(Parent(p), p, r);
        // The newer position stays in the window longer, so it replaces p; the nil parent makes
        // the later RemoveString(p) return at once.
        Parent(p) = kNil;
    }

    // Unlinks p and restores SharedPrefix for each node that gets a new parent. It must run before
    // the byte at p is overwritten, or the node would be filed under bytes it no longer has.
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
            // With two children, the greatest node of the lesser subtree takes p's place, which
            // keeps the order. If it lies deeper than Less(p), it is first cut out and its own
            // lesser child moves up.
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
            // Both measurements need the old links of p, so they come before the relinking below.
            MeasurePrefix(1, Parent(p), q);
            MeasurePrefix(1, q, Greater(p));
            Greater(q) = Greater(p);
            Parent(Greater(p)) = static_cast<std::uint16_t>(q);
        }
        // For a leaf q is kNil; the write then lands in the spare entry 4096.
        Parent(q) = Parent(p);
        ReplaceChildLink(Parent(p), p, q);
        Parent(p) = kNil;
    }

    // Appends n bits (at most 16), given left-aligned in 16 bits with zeros below, since v is
    // merged by OR without a mask.
    void WriteBits(unsigned n, unsigned v) {
        s_.OutBits = static_cast<std::uint16_t>(s_.OutBits | (v >> s_.OutBitCount));
        s_.OutBitCount = static_cast<std::uint8_t>(s_.OutBitCount + n);
        if (s_.OutBitCount >= 8) {
            io_.EmitByte(static_cast<std::uint8_t>(s_.OutBits >> 8));
            s_.OutBitCount = static_cast<std::uint8_t>(s_.OutBitCount - 8);
            if (s_.OutBitCount >= 8) {
                io_.EmitByte(static_cast<std::uint8_t>(s_.OutBits));
                s_.OutBitCount = static_cast<std::uint8_t>(s_.OutBitCount - 8);
                // The shift by the pending count dropped the tail of v, so it is taken from v
                // again. With 5 bits pending and n = 16, two bytes go out and v << 11 keeps the
                // last 5 bits.
                s_.OutBits = static_cast<std::uint16_t>(v << (n - s_.OutBitCount));
            } else {
                s_.OutBits = static_cast<std::uint16_t>(s_.OutBits << 8);
            }
        }
    }

    void EncodeSymbol(int c) {
        std::uint32_t code = 0;
        unsigned length = 0;
        int k = s_.model.HuffParent[static_cast<std::size_t>(kLeafBase + c)];
        do {
            // The low bit of a position tells the second child from the first. Bits are found leaf
            // first but enter at the top, so the one nearest the root is written first: 1, 0, 0 on
            // the climb gives 001.
            code = (code >> 1) | (static_cast<std::uint32_t>(k & 1) << 31);
            ++length;
            k = s_.model.HuffParent[static_cast<std::size_t>(k)];
        } while (k != kRoot);
        if (length <= 16) {
            WriteBits(length, code >> 16);
        } else {
            WriteBits(16, code >> 16);
            WriteBits(length - 16, code & 0xFFFFu);
        }
        // Only after the code is written, because the decoder also counts a symbol after reading
        // it.
        s_.model.UpdateModel(c);
    }

    // For distance 100 the upper part is 1, sent as the 4 bits 0010, and the lower part is 36,
    // sent as 100100.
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
        // Greater is tested first, so Less is never indexed with a root.
        if (Greater(parent) == from) {
            Greater(parent) = static_cast<std::uint16_t>(to);
        } else {
            Less(parent) = static_cast<std::uint16_t>(to);
        }
    }

    // SharedPrefix[b] := the leading bytes that the strings at a and b share, the first k known equal.
    void MeasurePrefix(int k, int a, int b) {
        // A root holds no string; 1 stands for the first byte that all strings of its tree share.
        if (a >= kWindowSize) {
            Prefix(b) = 1;
            return;
        }
        const std::uint8_t* x = &s_.window[static_cast<std::size_t>(a)];
        const std::uint8_t* y = &s_.window[static_cast<std::size_t>(b)];
        int j = k;
        while (j < kMaxMatch && x[j] == y[j]) ++j;
        Prefix(b) = static_cast<std::uint8_t>(j);
    }

    // q, a child of p, moves up to hang directly below a, the parent of p.
    void ReattachPrefix(int a, int p, int q) {
        const int x = Prefix(p);
        const int y = Prefix(q);
        // Only equal counts leave the result open: a and q both differ from p at byte x but may
        // agree there. Otherwise the smaller count is the answer.
        if (x == y) {
            MeasurePrefix(x, a, q);
        } else if (x < y) {
            Prefix(q) = static_cast<std::uint8_t>(x);
        }
    }

    TCodecIo& io_;
    EncoderState& s_;
};

}  // namespace

void LzhCompress(TCodecIo& io) {
    auto state = std::make_unique<EncoderState>();
    EncoderState& s = *state;
    Encoder encoder(io, s);
    s.model.ResetModel();
    encoder.ResetTrees();
    for (int i = 0; i < kStartFill; ++i) s.window[static_cast<std::size_t>(i)] = kStartByte;
    // The oldest position stays 60 ahead of r around the ring, so the bytes from r up to it are
    // the lookahead; n counts how many of them are real input.
    int oldest = 0;
    int r = kStartFill;
    int n = 0;
    while (n < kMaxMatch) {
        const std::uint8_t c = io.FetchByte();
        if (io.EndOfInput) break;
        s.window[static_cast<std::size_t>(r + n)] = c;
        ++n;
    }
    if (n == 0) return;
    // Lets the first bytes match the spaces before them; position r - 60 is a string of 60 spaces.
    for (int i = 1; i <= kMaxMatch; ++i) encoder.InsertString(r - i);
    encoder.InsertString(r);
    do {
        // The comparison may have run past the end of the input into leftover bytes.
        if (s.MatchLength > n) s.MatchLength = static_cast<std::uint16_t>(n);
        if (s.MatchLength <= 2) {
            s.MatchLength = 1;
            encoder.EncodeSymbol(s.window[static_cast<std::size_t>(r)]);
        } else {
            encoder.EncodeSymbol(s.MatchLength + kMatchSymbolBase);
            encoder.EncodeDistance(s.MatchDistance);
        }
        // Copied because the insertions below overwrite MatchLength; the last of them leaves the
        // match for the next pass.
        const int m = s.MatchLength;
        int i = 0;
        for (; i < m; ++i) {
            const std::uint8_t c = io.FetchByte();
            if (io.EndOfInput) break;
            encoder.RemoveString(oldest);
            s.window[static_cast<std::size_t>(oldest)] = c;
            if (oldest < kMirror) s.window[static_cast<std::size_t>(oldest + kWindowSize)] = c;
            oldest = (oldest + 1) & (kWindowSize - 1);
            r = (r + 1) & (kWindowSize - 1);
            encoder.InsertString(r);
        }
        // After the input ends the window still slides, but the lookahead shrinks. As m is at most
        // n, n stops exactly at 0.
        for (; i < m; ++i) {
            encoder.RemoveString(oldest);
            oldest = (oldest + 1) & (kWindowSize - 1);
            r = (r + 1) & (kWindowSize - 1);
            if (--n > 0) encoder.InsertString(r);
        }
    } while (n > 0);
    encoder.FlushBits();
}

}  // namespace codec::reference
