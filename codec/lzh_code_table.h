// The LZH decoder's table of the model's codes over the next kTableBits bits.
//
// A node's place in the tree is named by a heap index: the root's is 1, and the
// children of the node with index h have 2h (bit 0) and 2h + 1 (bit 1); so a node at
// depth d has an index of d + 1 bits, a 1 followed by the bits of its code. For every
// node down to depth kTableBits the table keeps
//  - position[h]: the node's position in the model,
//  - heap[p]: the index of the node at position p (0 for a node deeper than kTableBits),
//  - and, for every value e of the next kTableBits bits, entry[e]: where the walk from
//    the root over those bits ends, at a leaf (whose code is then at most kTableBits
//    long) or at the internal node reached after kTableBits bits, with the bits used.
// So a symbol of a short code is decoded in one load, and the positions its update
// climbs through are position[h], position[h / 2], ... down to the root, loaded
// independently of each other.
//
// An exchange of the nodes at positions c and l changes HuffChild at c and l only:
// positions keep their parents and so their indexes, while the subtrees below them
// trade places. Exchanged(c, l) rewrites what lies below both positions: the indexes
// and positions of their subtrees down to depth kTableBits, the entries of their
// leaves, and the index 0 of every node that the exchange moved below depth
// kTableBits. A rebuild of the model refills everything (Fill).
#pragma once

#include <array>
#include <cstdint>

#include "codec/lzh_model.h"

namespace codec::lzh {

class TCodeTable {
public:
    // 8 bits measured fastest of 7 to 10: a longer table resolves more symbols in one
    // load but takes more exchanges to patch (docs/performance.md).
    static constexpr unsigned kTableBits = 8;
    static constexpr unsigned kEntryCount = 1u << kTableBits;

    // An entry: the position where the walk ends and, above it, the bits used (1 to kTableBits).
    static constexpr unsigned kPositionBits = 10;
    static constexpr unsigned kPositionMask = (1u << kPositionBits) - 1;
    static_assert(kNodeCount <= (1 << kPositionBits));

    // Fills the table from the model's tree.
    void Fill(const TLzhModel& model) {
        heap_.fill(0);
        Patch(model.HuffChild.data(), kRoot, 1);
    }

    // Brings the table up to date after the model exchanged the nodes at positions c
    // and l (HuffChild already changed). The entries name positions, not symbols: two
    // leaves that change places leave the table as it was, and so do two nodes at
    // depth kTableBits or below (the table ends at them, and what lies below them lies
    // below it before and after); otherwise both subtrees are rewritten.
    void Exchanged(const std::int16_t* child, unsigned c, unsigned l) {
        const bool leaves = child[c] >= kLeafBase && child[l] >= kLeafBase;
        // An index minus 1 wraps for 0 (deeper than the table) and is kEntryCount - 1 or
        // more at depth kTableBits.
        const bool atTheEnd = heap_[c] - 1u >= kEntryCount - 1 && heap_[l] - 1u >= kEntryCount - 1;
        if (leaves || atTheEnd) [[likely]] return;
        Patch(child, c, heap_[c]);
        Patch(child, l, heap_[l]);
    }

    std::uint16_t Entry(unsigned bits) const { return entry_[bits]; }
    std::uint16_t Position(unsigned h) const { return position_[h]; }
    std::uint16_t Heap(unsigned p) const { return heap_[p]; }

private:
    // Position p has index h now (0: deeper than kTableBits); its subtree may have
    // changed. Below a node whose index is 0, only nodes that still carry an index need
    // a visit (every node below one without an index has none either).
    [[gnu::noinline]] void Patch(const std::int16_t* child, unsigned p, unsigned h) {
        heap_[p] = static_cast<std::uint16_t>(h);
        const auto c = static_cast<unsigned>(child[p]);
        const bool internal = c < static_cast<unsigned>(kLeafBase);
        if (h == 0) {
            if (internal) ClearBelow(child, c);
            return;
        }
        position_[h] = static_cast<std::uint16_t>(p);
        const auto depth = static_cast<unsigned>(31 - __builtin_clz(h));
        if (internal && depth < kTableBits) {
            Patch(child, c, 2 * h);
            Patch(child, c + 1, 2 * h + 1);
            return;
        }
        const unsigned span = 1u << (kTableBits - depth);
        const unsigned first = (h << (kTableBits - depth)) - kEntryCount;
        const auto value = static_cast<std::uint16_t>(p | (depth << kPositionBits));
        for (unsigned e = first; e < first + span; ++e) entry_[e] = value;
        if (internal) ClearBelow(child, c);
    }
    // The two children at positions c and c + 1 now lie deeper than kTableBits.
    void ClearBelow(const std::int16_t* child, unsigned c) {
        for (unsigned q = c; q <= c + 1; ++q)
            if (heap_[q] != 0) Patch(child, q, 0);
    }

    std::array<std::uint16_t, kEntryCount> entry_{};
    std::array<std::uint16_t, 2 * kEntryCount> position_{};  // by heap index (1 to 2 kEntryCount - 1)
    std::array<std::uint16_t, kNodeCount> heap_{};           // by position
};

}  // namespace codec::lzh
