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
#pragma once

#include "codec/lzh_model.h"

namespace codec::lzh {

struct TFastModel {
    TLzhModel model;
    std::array<std::uint16_t, 256> runEnd{};  // by weight mod 256: a noted end of that weight's run

    void ResetModel() { model.ResetModel(); }
    [[gnu::always_inline]] inline void UpdateModel(int symbol);
};

inline void TFastModel::UpdateModel(int symbol) {
    std::uint16_t* const weight = model.HuffWeight.data();
    std::int16_t* const child = model.HuffChild.data();
    std::int16_t* const parent = model.HuffParent.data();
    if (weight[kRoot] == kRebuildWeight) model.RebuildModel();
    auto c = static_cast<unsigned>(parent[kLeafBase + symbol]);
    do {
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
            c = l;
        } else {
            noted = static_cast<std::uint16_t>(c - 1);  // c was the last of its run
        }
        c = static_cast<unsigned>(parent[c]);
    } while (c != 0);
}

}  // namespace codec::lzh
