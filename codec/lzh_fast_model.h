// The adaptive model's update as the fast LZH coders run it. It changes the model in
// exactly the way TLzhModel::UpdateModel does (lzh_model.cpp); it only finds the end
// of a run of equal weights faster.
//
// When a node's weight grows from k - 1 to k past the next node's, it moves to the last
// position of the run of weight k - 1. The weights after the node are sorted (they
// never decrease along the positions), so that position is the last one whose weight is
// below k. Most runs end right after the node; for longer ones, two ways find the end
// without the reference's step-by-step scan:
//  - a remembered run end: after each update the new end of the run of weight k - 1
//    is noted (by weight, in a small table), and a noted end is taken when the weights
//    around it prove it right (below k there, at least k after it); early in a stream,
//    when hundreds of nodes share a weight, this is what answers;
//  - otherwise a galloping search: probe 1, 2, 4, ... positions ahead, then halve the
//    gap. The sentinel weight 0xFFFF at 627 bounds every probe.
//
// A decoder that has just walked down to the leaf knows the positions of every node
// the update will climb through, as long as no node moves: UpdateAlongPath takes
// them and increments the weights without loading a parent per level, and goes on
// with the climb above only from the first node that must move.
#pragma once

#include "codec/lzh_model.h"

namespace codec::lzh {

struct TFastModel {
    TLzhModel model;
    std::array<std::uint16_t, 256> runEnd{};  // by weight mod 256: a noted end of that weight's run

    // Takes no notice of the exchanges (see UpdateFrom).
    struct NoHook {
        void operator()(unsigned, unsigned) const {}
    };

    void ResetModel() { model.ResetModel(); }
    [[gnu::always_inline]] inline void UpdateModel(int symbol) {
        if (RebuildDue()) model.RebuildModel();
        UpdateFrom(LeafPosition(symbol), NoHook{});
    }
    bool RebuildDue() const { return model.HuffWeight[kRoot] == kRebuildWeight; }
    unsigned LeafPosition(int symbol) const {
        return static_cast<unsigned>(model.HuffParent[static_cast<std::size_t>(kLeafBase + symbol)]);
    }

    // The climb from the node at position c to the root: UpdateModel without the
    // rebuild. After every exchange of the nodes at positions c and l (c < l) it calls
    // onSwap(c, l), for a caller that keeps tables derived from HuffChild.
    template <class OnSwap>
    [[gnu::always_inline]] inline void UpdateFrom(unsigned c, OnSwap onSwap);
    // The same change as UpdateModel(symbol) for the symbol whose leaf the walk from the
    // root just reached: path[0] is the root's position, path[1] to path[depth] are the
    // positions walked through, the last being the leaf's (no rebuild may be due).
    template <class OnSwap>
    [[gnu::always_inline]] inline void UpdateAlongPath(const std::uint16_t* path, unsigned depth, OnSwap onSwap);

    // One level of the climb: the weight of the node at c grows by one, and the node
    // changes places with the last node of its old weight when it passes the next one.
    // Returns the node's position afterwards. The decoder calls it from its own climb,
    // which finds the positions through its code table.
    template <class OnSwap>
    [[gnu::always_inline]] inline unsigned Step(unsigned c, OnSwap onSwap);
};

template <class OnSwap>
inline void TFastModel::UpdateAlongPath(const std::uint16_t* path, unsigned depth, OnSwap onSwap) {
    std::uint16_t* const weight = model.HuffWeight.data();
    // As long as a node's weight is below the next position's, it only grows by one and
    // stays where it is, and so do its ancestors' positions. (The next position is never
    // a node below on the path: a parent sits after its children.) A node that must move
    // goes through Step; if its new position has the same parent (it changed places with
    // its sibling, or with a node of the same parent), the path above still holds.
    // The root's weight is below the sentinel's, so it never moves.
    unsigned i = depth;
    for (;;) {
        const unsigned p = path[i];
        const unsigned w = weight[p];
        if (w < weight[p + 1]) [[likely]] {
            weight[p] = static_cast<std::uint16_t>(w + 1);
            if (i == 0) return;
            --i;
            continue;
        }
        UpdateFrom(p, onSwap);
        return;
    }
}

template <class OnSwap>
inline void TFastModel::UpdateFrom(unsigned c, OnSwap onSwap) {
    const std::int16_t* const parent = model.HuffParent.data();
    do c = static_cast<unsigned>(parent[Step(c, onSwap)]);
    while (c != 0);
}

template <class OnSwap>
inline unsigned TFastModel::Step(unsigned c, OnSwap onSwap) {
    std::uint16_t* const weight = model.HuffWeight.data();
    std::int16_t* const child = model.HuffChild.data();
    std::int16_t* const parent = model.HuffParent.data();
    const auto k = static_cast<std::uint16_t>(weight[c] + 1);
    weight[c] = k;
    std::uint16_t& noted = runEnd[(k - 1u) & 0xFFu];
    if (k > weight[c + 1]) {
        // weight[c + 1] is the old weight k - 1: find the last position holding it.
        unsigned l = c + 1;
        if (weight[l + 1] < k && !((l = noted) > c && l < static_cast<unsigned>(kNodeCount) && weight[l] < k &&
                                   weight[l + 1] >= k)) {
            unsigned lo = c + 1;
            unsigned hi;
            unsigned step = 1;
            for (;;) {
                hi = lo + step;
                if (hi >= static_cast<unsigned>(kNodeCount)) {
                    hi = kNodeCount;
                    break;
                }
                if (weight[hi] >= k) break;
                lo = hi;
                step <<= 1;
            }
            // weight[lo] < k <= weight[lo + n]; halve n with selects, not branches.
            unsigned n = hi - lo;
            while (n > 1) {
                const unsigned half = n / 2;
                lo = weight[lo + half] < k ? lo + half : lo;
                n -= half;
            }
            l = lo;
        }
        noted = static_cast<std::uint16_t>(l - 1);  // positions c to l - 1 hold k - 1 after the exchange
        weight[c] = weight[l];
        weight[l] = k;
        const auto i = static_cast<unsigned>(child[c]);
        const auto j = static_cast<unsigned>(child[l]);
        child[l] = static_cast<std::int16_t>(i);
        child[c] = static_cast<std::int16_t>(j);
        parent[i] = static_cast<std::int16_t>(l);
        if (i < static_cast<unsigned>(kLeafBase)) parent[i + 1] = static_cast<std::int16_t>(l);
        parent[j] = static_cast<std::int16_t>(c);
        if (j < static_cast<unsigned>(kLeafBase)) parent[j + 1] = static_cast<std::int16_t>(c);
        onSwap(c, l);
        c = l;
    } else {
        noted = static_cast<std::uint16_t>(c - 1);  // c was the last of its run
    }
    return c;
}

}  // namespace codec::lzh
