// The LZH decoder, fast version.
//
// It decodes exactly as the reference decoder (codec/reference/lzh_decode.cpp): the
// same bit reader, fetching one byte whenever 8 or fewer bits are left before a read,
// so that every byte is fetched at the same moment and every refill of the driver's
// buffer (a stream read and a progress call) falls between the same two output bytes.
// The speed comes from:
//  - reading a symbol and its distance from a 64-bit window of the coming bits while
//    at least 8 bytes of the chunk are ahead, counting afterwards the bytes the
//    reference would have fetched on the way (near the chunk's end, and once the input
//    has ended, bits are read one at a time as the reference does);
//  - walking the tree two levels per dependent load, through a table of every internal
//    node's grandchildren that the update keeps (DecoderModel);
//  - an update that follows the walked path instead of loading each parent, as long
//    as no node moves (TFastModel::UpdateAlongPath), and the faster search for the end
//    of a run of equal weights (lzh_fast_model.h);
//  - the reader, the window position and both buffer pointers in locals, and a match
//    that neither wraps nor overlaps itself copied with one move.
#include <cstring>
#include <memory>

#include "codec/lzh.h"
#include "codec/lzh_fast_model.h"

namespace codec {

namespace {

using namespace lzh;

// The deepest walk read from the 64-bit window: its bits, a distance's 14 and the up to
// 15 bits left over must all lie within it.
constexpr unsigned kMaxFastDepth = 32;

// The model with, for every internal node's position x, the HuffChild values of its
// two children (grand[2x] and grand[2x + 1]): a walk then goes down two levels per
// dependent load. An exchange of the nodes at c and l changes HuffChild at c and l
// only, so the entries of c, l and of their parents' positions are all that change.
struct DecoderModel {
    TFastModel fast;
    std::array<std::int16_t, 2 * kNodeCount> grand{};

    void FillGrand() {
        const std::int16_t* const child = fast.model.HuffChild.data();
        for (unsigned x = 0; x < static_cast<unsigned>(kNodeCount); ++x) Refresh(child, x);
    }
    [[gnu::always_inline]] void Refresh(const std::int16_t* child, unsigned x) {
        const auto e = static_cast<unsigned>(child[x]);
        if (e < static_cast<unsigned>(kLeafBase)) {
            grand[2 * x] = child[e];
            grand[2 * x + 1] = child[e + 1];
        }
    }
    auto Hook() {
        return [this](unsigned c, unsigned l) {
            const std::int16_t* const child = fast.model.HuffChild.data();
            const std::int16_t* const parent = fast.model.HuffParent.data();
            Refresh(child, c);
            Refresh(child, l);
            grand[2 * static_cast<unsigned>(parent[c]) + (c & 1)] = child[c];
            grand[2 * static_cast<unsigned>(parent[l]) + (l & 1)] = child[l];
        };
    }
    void ResetModel() {
        fast.ResetModel();
        FillGrand();
    }
    void UpdateModel(int symbol) {
        if (fast.RebuildDue()) {
            fast.model.RebuildModel();
            FillGrand();
        }
        fast.UpdateFrom(fast.LeafPosition(symbol), Hook());
    }
    [[gnu::always_inline]] void UpdateAlongPath(const std::uint16_t* path, unsigned depth) {
        fast.UpdateAlongPath(path, depth, Hook());
    }
};

struct DecoderState {
    DecoderModel model;
    std::array<std::uint8_t, kWindowSize> window{};
};

// The input side in locals: `in` up to `inEnd` are bytes that FetchByte would return
// without a refill; `mask` is 0 while EndOfInput is set (such bytes then read as 0).
struct Input {
    const std::uint8_t* in;
    const std::uint8_t* inEnd;
    unsigned mask;
    unsigned byte;
};

// A fetch at the end of the chunk: the driver refills (a stream read and a progress
// call) or reports the end of the input.
[[gnu::noinline]] Input SlowFetch(TCodecIo& io, const std::uint8_t* in) {
    io.InPtr = in;
    unsigned byte = io.FetchByte();
    if (io.EndOfInput) byte = 0;
    return Input{io.InPtr, io.InLimit, io.EndOfInput ? 0u : 0xFFu, byte};
}

[[gnu::noinline]] std::uint8_t* FlushFull(TCodecIo& io, std::uint8_t* out) {
    io.OutPtr = out;
    io.WriteFullBuffer();
    return io.OutPtr;
}

}  // namespace

void LzhExpand(TCodecIo& io, std::int32_t count) {
    if (count <= 0) return;
    auto state = std::make_unique<DecoderState>();
    DecoderModel& model = state->model;
    model.ResetModel();
    std::uint8_t* const window = state->window.data();
    std::memset(window, kStartByte, kStartFill);
    const std::int16_t* const child = model.fast.model.HuffChild.data();
    const std::int16_t* const grand = model.grand.data();

    Input input{io.InPtr, io.InLimit, io.EndOfInput ? 0u : 0xFFu, 0};
    std::uint8_t* out = io.OutPtr;
    std::uint8_t* outEnd = io.OutLimit;
    // The reader's unread bits, left-aligned in 32 bits (the reference keeps them in
    // 16; the bits below those 16 are always 0 here), and how many are valid.
    std::uint32_t bits = 0;
    unsigned bitCount = 0;
    // The reference fetches one byte before a read whenever 8 or fewer bits are left.
    // Here that is done without a branch: the byte at `in` is always loaded (the
    // buffer's slack makes that safe at the chunk's end) and taken or not; only a
    // fetch at the chunk's end, which needs the driver, takes a branch.
    const auto fetchIfLow = [&] {
        const unsigned low = bitCount <= 8 ? 1u : 0u;
        if ((low != 0) & (input.in == input.inEnd)) [[unlikely]] {
            input = SlowFetch(io, input.in);
            bits |= static_cast<std::uint32_t>(input.byte) << (24 - bitCount);
            bitCount += 8;
            return;
        }
        const unsigned byte = *input.in & input.mask & (0u - low);
        bits |= static_cast<std::uint32_t>(byte) << (24 - bitCount);
        input.in += low;
        bitCount += 8 * low;
    };
    const auto readBits = [&](unsigned n) {
        fetchIfLow();
        const std::uint32_t result = bits >> (32 - n);
        bits <<= n;
        bitCount -= n;
        return result;
    };
    unsigned r = kStartFill;
    std::int64_t produced = 0;  // a last match may pass the count
    const auto emit = [&](std::uint8_t b) {
        if (out == outEnd) out = FlushFull(io, out);
        *out++ = b;
    };
    // A plain byte: out, and into the window.
    const auto literal = [&](int symbol) {
        const auto b = static_cast<std::uint8_t>(symbol);
        emit(b);
        window[r] = b;
        r = (r + 1) & (kWindowSize - 1);
        ++produced;
    };

    // The positions walked through, from the root down (see UpdateAlongPath).
    std::array<std::uint16_t, kNodeCount + 1> path;
    path[0] = kRoot;

    while (produced < count) {
        int symbol;
        unsigned distance = 0;
        // The common case: at least 8 real bytes ahead in the chunk. The symbol and its
        // distance are then read from a 64-bit window of the coming bits (those still in
        // `bits`, then the bytes at `in`), and the bytes the reference would fetch on the
        // way are counted afterwards; nothing reaches the driver.
        if (input.inEnd - input.in >= 8 && input.mask != 0 && bitCount != 0) [[likely]] {
            std::uint64_t ahead;
            std::memcpy(&ahead, input.in, 8);
            ahead = __builtin_bswap64(ahead);
            const std::uint64_t window64 = (static_cast<std::uint64_t>(bits) << 32) | (ahead >> bitCount);
            // Two levels a step: from the internal node at x, the first bit picks the
            // child at x1 and its HuffChild value g (a leaf's code ends the walk), the
            // second bit the node at x2 = g + bit.
            std::uint64_t peek = window64;
            unsigned depth = 0;
            unsigned x = kRoot;
            unsigned c;
            for (;;) {
                const auto b1 = static_cast<unsigned>(peek >> 63);
                const auto b2 = static_cast<unsigned>(peek >> 62) & 1u;
                peek <<= 2;
                path[depth + 1] = static_cast<std::uint16_t>(static_cast<unsigned>(child[x]) + b1);
                const auto g = static_cast<unsigned>(grand[2 * x + b1]);
                if (g >= static_cast<unsigned>(kLeafBase)) {
                    c = g;
                    depth += 1;
                    break;
                }
                x = g + b2;
                path[depth + 2] = static_cast<std::uint16_t>(x);
                depth += 2;
                c = static_cast<unsigned>(child[x]);
                if (c >= static_cast<unsigned>(kLeafBase)) break;
            }
            if (depth <= kMaxFastDepth) [[likely]] {
                // The walk's depth one-bit reads: a fetch before the first when 8 or fewer
                // bits are left, then one whenever the count comes down to 8.
                unsigned have = bitCount;
                unsigned fetched = have <= 8 ? 1u : 0u;
                have += 8 * fetched;
                const unsigned more = (depth + 15 - have) >> 3;
                fetched += more;
                have = have + 8 * more - depth;
                symbol = static_cast<int>(c) - kLeafBase;
                if (model.fast.RebuildDue()) [[unlikely]] {
                    model.UpdateModel(symbol);
                } else {
                    model.UpdateAlongPath(path.data(), depth);
                }
                unsigned used = depth;
                if (symbol >= 256) {
                    const auto v = static_cast<unsigned>((window64 << used) >> 56);
                    unsigned low = have <= 8 ? 1u : 0u;
                    fetched += low;
                    have = have + 8 * low - 8;
                    const unsigned length = DistLen[v];
                    const unsigned w = static_cast<unsigned>((window64 << (used + 8)) >> (64 - (length - 2)));
                    low = have <= 8 ? 1u : 0u;
                    fetched += low;
                    have = have + 8 * low - (length - 2);
                    used += length + 6;
                    distance = DistUpper[v] * 64u + (((v << (length - 2)) + w) & 63u);
                }
                bits = static_cast<std::uint32_t>((window64 << used) >> 32) & ~(0xFFFFFFFFu >> have);
                bitCount = have;
                input.in += fetched;
                if (symbol < 256) {
                    literal(symbol);
                    continue;
                }
                goto copy;
            }
            // Deeper than the window reaches (no tree of this model's weights is): read
            // it bit by bit below; the walk changed nothing.
        }
        {
            int c = child[kRoot];
            while (c < kLeafBase) {
                fetchIfLow();
                const unsigned bit = bits >> 31;
                bits <<= 1;
                --bitCount;
                c = child[static_cast<unsigned>(c) + bit];
            }
            symbol = c - kLeafBase;
            model.UpdateModel(symbol);
            if (symbol < 256) {
                literal(symbol);
                continue;
            }
            const unsigned v = readBits(8);
            const unsigned length = DistLen[v];
            const unsigned w = readBits(length - 2);
            distance = DistUpper[v] * 64u + (((v << (length - 2)) + w) & 63u);
        }
    copy:
        const unsigned source = (r - distance - 1) & (kWindowSize - 1);
        const auto matchLength = static_cast<unsigned>(symbol - kMatchSymbolBase);
        produced += matchLength;
        // One move when neither end wraps, the output has room and the copy does not
        // read bytes it writes itself (a source after r reads ahead of the writing,
        // which memmove does too).
        if (source + matchLength <= kWindowSize && r + matchLength <= kWindowSize &&
            static_cast<std::size_t>(outEnd - out) >= matchLength && (source > r || distance + 1 >= matchLength)) {
            std::memmove(window + r, window + source, matchLength);
            std::memcpy(out, window + r, matchLength);
            out += matchLength;
            r = (r + matchLength) & (kWindowSize - 1);
            continue;
        }
        for (unsigned k = 0; k < matchLength; ++k) {
            const std::uint8_t b = window[(source + k) & (kWindowSize - 1)];
            emit(b);
            window[r] = b;
            r = (r + 1) & (kWindowSize - 1);
        }
    }
    io.InPtr = input.in;
    io.OutPtr = out;
}

}  // namespace codec
