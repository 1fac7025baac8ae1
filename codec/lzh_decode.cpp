// The LZH decoder, fast version.
//
// State of one run: the adaptive model with the table of its codes over the next 8 bits
// (DecoderModel, TCodeTable in lzh_code_table.h), the 4096-byte window with its write position and the
// driver's output buffer (Output), and the bit input (TBitWindow, lzh_bit_window.h).
//
// Bit-reader contract: it decodes exactly as the reference decoder
// (codec/reference/lzh_decode.cpp) and reads as it does, a read of n bits (1-8) fetching
// one byte first when 8 or fewer bits are left, bytes fetched after the end of the input
// reading as 0. So every byte is fetched at the same moment, every refill of the driver's
// buffer (a stream read and a progress call) falls between the same two output bytes, and
// the archive stream is left where the reference leaves it.
//
// Entry assumptions of the fast path, checked per symbol and per distance
// (TBitWindow::CanPeek):
//  - input: 8 bytes of the current chunk ahead, EndOfInput clear and at least one bit
//    held. The symbol's walk then reads up to 32 levels, or the distance its up to 14
//    bits, from 64 peeked bits, without a test per read and without the driver, and the
//    bytes the reference fetches on the way (at most 5) are taken afterwards;
//  - near the end of the input (fewer than 8 bytes left in the chunk, so also where a
//    refill falls inside a symbol, or EndOfInput set), and for a walk deeper than 32
//    levels, the reads go one at a time as the reference makes them, with the driver
//    called at the chunk's end;
//  - output: no room is assumed. A literal tests for one free byte; a match is moved whole
//    only when the output buffer has room for it and it neither wraps around the window
//    nor overlaps itself, else byte by byte. A match reads from the window, never from the
//    output buffer, so no history needs to stay behind there.
// The speed comes from the code table (a symbol of up to 8 bits in one load, 72 % of a
// program's symbols and 93 % of a text's; longer ones walk on from the node after 8
// bits), an update that climbs by the table's indexes, whose loads do not wait for each
// other, wherever the node lies within the table (the parents only below it), the
// faster search for the end of a run of equal weights (lzh_fast_model.h), and state
// held in locals that stay in registers.
#include <cstring>
#include <memory>

#include "codec/lzh.h"
#include "codec/lzh_bit_window.h"
#include "codec/lzh_code_table.h"
#include "codec/lzh_fast_model.h"

namespace codec {

namespace {

using namespace lzh;

constexpr unsigned kTableBits = TCodeTable::kTableBits;

// The model with the table of its codes over the next bits (TCodeTable), kept current
// through every exchange and rebuild.
struct DecoderModel {
    TFastModel fast;
    TCodeTable table;

    auto Hook() {
        return [this](unsigned c, unsigned l) { table.Exchanged(fast.model.HuffChild.data(), c, l); };
    }
    void ResetModel() {
        fast.ResetModel();
        table.Fill(fast.model);
    }
    // The update for the symbol whose leaf is at position p: a rebuild when due, then
    // the climb.
    void UpdateModel(unsigned p) {
        if (fast.RebuildDue()) [[unlikely]] {
            const auto leaf = static_cast<unsigned>(fast.model.HuffChild[p]);
            fast.model.RebuildModel();
            table.Fill(fast.model);
            p = static_cast<unsigned>(fast.model.HuffParent[leaf]);
        }
        Climb(p, table.Heap(p));
    }

    // The climb from the node at position p, whose heap index is h (0: deeper than the
    // table), to the root: UpdateModel without the rebuild. As long as a node's weight
    // is below the next position's, it only grows by one and stays where it is, and the
    // table names its parent's position (the index halved), a load that does not wait
    // for the one before. A node that must move, and every node deeper than the table,
    // goes through Step, and the climb goes on from its parent.
    [[gnu::always_inline]] void Climb(unsigned p, unsigned h) {
        std::uint16_t* const weight = fast.model.HuffWeight.data();
        for (;;) {
            if (h != 0) [[likely]] {
                const unsigned w = weight[p];
                if (w < weight[p + 1]) [[likely]] {
                    weight[p] = static_cast<std::uint16_t>(w + 1);
                    h >>= 1;
                    if (h == 0) return;
                    p = table.Position(h);
                    continue;
                }
            }
            // The root never moves (its weight is below the sentinel's), and a node that
            // does is not the root: its parent's index is not 0.
            p = fast.Step(p, Hook());
            h = table.Heap(p) >> 1;
            p = h != 0 ? table.Position(h) : static_cast<unsigned>(fast.model.HuffParent[p]);
            if (h == 0) h = table.Heap(p);
        }
    }
};

// A code longer than the table's bits: the walk goes on from the node reached after them
// (HuffChild value c) one level a step over the peeked bits, for at most kMaxBitByBit
// levels in all. Returns the depth reached and the last HuffChild value in c (a leaf's,
// unless the walk got no further, which the caller drops).
[[gnu::noinline]] unsigned WalkOn(const DecoderModel& model, std::uint64_t peeked, unsigned& c, unsigned& x) {
    const std::int16_t* const child = model.fast.model.HuffChild.data();
    peeked <<= kTableBits;
    unsigned depth = kTableBits;
    while (c < static_cast<unsigned>(kLeafBase) && depth < TBitsAhead::kMaxBitByBit) {
        x = c + static_cast<unsigned>(peeked >> 63);
        peeked <<= 1;
        ++depth;
        c = static_cast<unsigned>(child[x]);
    }
    return depth;
}

// The next symbol (0-313: a literal byte or a match length's code), after which the
// model has counted it.
inline unsigned DecodeSymbol(DecoderModel& model, TBitWindow& input) {
    const std::int16_t* const child = model.fast.model.HuffChild.data();
    if (input.CanPeek()) [[likely]] {
        TBitsAhead ahead = input.Peek();
        const std::uint64_t peeked = ahead.Bits();
        const auto bits = static_cast<unsigned>(peeked >> (64 - kTableBits));
        const unsigned entry = model.table.Entry(bits);
        unsigned depth = entry >> TCodeTable::kPositionBits;
        unsigned x = entry & TCodeTable::kPositionMask;
        auto c = static_cast<unsigned>(child[x]);
        if (c >= static_cast<unsigned>(kLeafBase)) [[likely]] {
            ahead.ReadBitByBit(depth);
            input.Take(ahead);
            if (model.fast.RebuildDue()) [[unlikely]] {
                model.UpdateModel(x);
            } else {
                // The leaf's index: the bits read after the 1 of the root's.
                const unsigned h = (bits | TCodeTable::kEntryCount) >> (kTableBits - depth);
                model.Climb(x, h);
            }
            return c - static_cast<unsigned>(kLeafBase);
        }
        depth = WalkOn(model, peeked, c, x);
        if (c >= static_cast<unsigned>(kLeafBase)) {
            ahead.ReadBitByBit(depth);
            input.Take(ahead);
            model.UpdateModel(x);
            return c - static_cast<unsigned>(kLeafBase);
        }
        // Deeper than a peek reaches (no tree of this model's weights is): bit by bit.
    }
    unsigned x = kRoot;
    auto c = static_cast<unsigned>(child[kRoot]);
    while (c < static_cast<unsigned>(kLeafBase)) {
        x = c + input.ReadBits(1);
        c = static_cast<unsigned>(child[x]);
    }
    model.UpdateModel(x);
    return c - static_cast<unsigned>(kLeafBase);
}

// The distance value D (0-4095) from the upper 6 bits' prefix code and the lower bits
// (see DistUpper and DistLen), from a TBitWindow or a TBitsAhead.
template <class Bits>
inline unsigned ReadDistance(Bits& bits) {
    const unsigned v = bits.ReadBits(8);
    const unsigned length = DistLen[v];
    const unsigned w = bits.ReadBits(length - 2);
    return DistUpper[v] * 64u + (((v << (length - 2)) + w) & 63u);
}

// The distance value after a match symbol.
inline unsigned DecodeDistance(TBitWindow& input) {
    if (input.CanPeek()) [[likely]] {
        TBitsAhead ahead = input.Peek();
        const unsigned distance = ReadDistance(ahead);
        input.Take(ahead);
        return distance;
    }
    return ReadDistance(input);
}

// The window and the driver's output buffer, written together. Like TBitWindow it copies
// the driver's pointers and stores them back when it goes.
class Output {
public:
    Output(TCodecIo& io, std::uint8_t* window) : io_(io), out_(io.OutPtr), outEnd_(io.OutLimit), window_(window) {
        std::memset(window_, kStartByte, kStartFill);
    }
    ~Output() { io_.OutPtr = out_; }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Literal(std::uint8_t b) {
        Emit(b);
        window_[r_] = b;
        r_ = (r_ + 1) & (kWindowSize - 1);
    }

    // Copies `length` bytes from distance + 1 bytes back; a source that overlaps the
    // bytes being written repeats them.
    void Match(unsigned distance, unsigned length) {
        const unsigned source = (r_ - distance - 1) & (kWindowSize - 1);
        // One move when neither end wraps, the output has room and the copy does not
        // read bytes it writes itself (a source after r reads ahead of the writing,
        // which memmove does too).
        if (source + length <= kWindowSize && r_ + length <= kWindowSize &&
            static_cast<std::size_t>(outEnd_ - out_) >= length && (source > r_ || distance + 1 >= length)) {
            std::memmove(window_ + r_, window_ + source, length);
            std::memcpy(out_, window_ + r_, length);
            out_ += length;
            r_ = (r_ + length) & (kWindowSize - 1);
            return;
        }
        for (unsigned k = 0; k < length; ++k) Literal(window_[(source + k) & (kWindowSize - 1)]);
    }

private:
    void Emit(std::uint8_t b) {
        if (out_ == outEnd_) [[unlikely]] out_ = WriteFullBuffer(io_, out_);
        *out_++ = b;
    }
    [[gnu::noinline]] static std::uint8_t* WriteFullBuffer(TCodecIo& io, std::uint8_t* out) {
        io.OutPtr = out;
        io.WriteFullBuffer();
        return io.OutPtr;
    }

    TCodecIo& io_;
    std::uint8_t* out_;
    std::uint8_t* const outEnd_;
    std::uint8_t* const window_;
    unsigned r_ = kStartFill;  // the window's write position
};

struct DecoderState {
    DecoderModel model;
    std::array<std::uint8_t, kWindowSize> window{};
};

}  // namespace

bool LzhExpand(TCodecIo& io, std::int32_t count) {
    if (count <= 0) return true;
    auto state = std::make_unique<DecoderState>();
    state->model.ResetModel();
    TBitWindow input(io);
    Output output(io, state->window.data());
    std::int64_t produced = 0;  // a last match may pass the count
    while (produced < count) {
        const unsigned symbol = DecodeSymbol(state->model, input);
        if (symbol < 256) {
            output.Literal(static_cast<std::uint8_t>(symbol));
            ++produced;
        } else {
            const unsigned length = symbol - static_cast<unsigned>(kMatchSymbolBase);
            output.Match(DecodeDistance(input), length);
            produced += length;
        }
    }
    // The bits fetched past the end read as 0; those still held were not read.
    return 8 * static_cast<std::int64_t>(io.FetchesPastEnd) <= input.HeldBits();
}

}  // namespace codec
