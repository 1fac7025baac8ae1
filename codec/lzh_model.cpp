/*
 * Keeps the adaptive Huffman tree in flat arrays sorted by weight, and builds the fixed distance
 * tables at compile time. ResetModel must run first; after that UpdateModel runs once per coded
 * symbol, climbs from the symbol's leaf to the root adding one to each weight, and has
 * RebuildModel halve the weights when the root reaches the limit. Parent entries belong to
 * positions, so a node moves by trading its weight and child link, and its children's parent
 * entries are then repointed.
 */
#include "codec/lzh_model.h"

namespace codec::lzh {

namespace {

struct DistanceTables {
    std::array<std::uint8_t, 64> codeLen{};
    std::array<std::uint8_t, 64> code{};
    std::array<std::uint8_t, 256> upper{};
    std::array<std::uint8_t, 256> len{};
};

// The canonical code: 1 value of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16 of 8;
// each code is the previous one plus one, shifted left by the growth in length.
constexpr DistanceTables MakeDistanceTables() {
    DistanceTables t;
    constexpr int counts[] = {0, 0, 0, 1, 3, 8, 12, 24, 16};
    int u = 0;
    unsigned code = 0;
    int previousLength = 3;
    for (int length = 3; length <= 8; ++length) {
        for (int k = 0; k < counts[length]; ++k) {
            // The shift is non-zero only at the first code of a new length. From value 0 (3 bits,
            // code 0) to value 1 (4 bits) the code becomes (0 + 1) << 1 = 2, left-aligned 0x20.
            if (u > 0) code = (code + 1) << (length - previousLength);
            previousLength = length;
            t.codeLen[static_cast<std::size_t>(u)] = static_cast<std::uint8_t>(length);
            t.code[static_cast<std::size_t>(u)] = static_cast<std::uint8_t>(code << (8 - length));
            // Every byte that begins with this code maps to it: a 3-bit code fills 32 entries, an
            // 8-bit code one. The spans add up to 256, so no entry stays unset.
            const int span = 1 << (8 - length);
            for (int v = 0; v < span; ++v) {
                const auto index = static_cast<std::size_t>((code << (8 - length)) + static_cast<unsigned>(v));
                t.upper[index] = static_cast<std::uint8_t>(u);
                t.len[index] = static_cast<std::uint8_t>(length);
            }
            ++u;
        }
    }
    return t;
}

constexpr DistanceTables kTables = MakeDistanceTables();
static_assert(kTables.code[0] == 0x00 && kTables.code[1] == 0x20 && kTables.code[3] == 0x40);
static_assert(kTables.code[4] == 0x50 && kTables.code[11] == 0x88 && kTables.code[12] == 0x90);
static_assert(kTables.code[23] == 0xBC && kTables.code[24] == 0xC0 && kTables.code[47] == 0xEE);
static_assert(kTables.code[48] == 0xF0 && kTables.code[63] == 0xFF);

}  // namespace

const std::array<std::uint8_t, 64> DistCodeLen = kTables.codeLen;
const std::array<std::uint8_t, 64> DistCode = kTables.code;
const std::array<std::uint8_t, 256> DistUpper = kTables.upper;
const std::array<std::uint8_t, 256> DistLen = kTables.len;

void TLzhModel::ResetModel() {
    for (int s = 0; s < kSymbolCount; ++s) {
        HuffWeight[static_cast<std::size_t>(s)] = 1;
        HuffChild[static_cast<std::size_t>(s)] = static_cast<std::int16_t>(kLeafBase + s);
        HuffParent[static_cast<std::size_t>(kLeafBase + s)] = static_cast<std::int16_t>(s);
    }
    // Both children are finished before their parent: position 314 joins 0 and 1 with weight 2,
    // and the root joins 624 and 625 with weight 314.
    for (int j = kSymbolCount; j < kNodeCount; ++j) {
        const auto i = static_cast<std::size_t>(2 * (j - kSymbolCount));
        const auto uj = static_cast<std::size_t>(j);
        HuffWeight[uj] = static_cast<std::uint16_t>(HuffWeight[i] + HuffWeight[i + 1]);
        HuffChild[uj] = static_cast<std::int16_t>(i);
        HuffParent[i] = HuffParent[i + 1] = static_cast<std::int16_t>(j);
    }
    HuffWeight[kNodeCount] = 0xFFFF;
    HuffParent[kRoot] = 0;
}

void TLzhModel::RebuildModel() {
    // Gather the leaves at positions 0-313 with their weights halved, rounded up.
    std::size_t j = 0;
    for (std::size_t p = 0; p < kNodeCount; ++p) {
        if (HuffChild[p] >= kLeafBase) {
            // Rounding up keeps a weight of 1 at 1, so no leaf drops to 0. Working in place is
            // possible because j never passes p.
            HuffWeight[j] = static_cast<std::uint16_t>((HuffWeight[p] + 1) / 2);
            HuffChild[j] = HuffChild[p];
            ++j;
        }
    }
    // Build the internal nodes, each inserted after every node not heavier than it.
    for (int jj = kSymbolCount; jj < kNodeCount; ++jj) {
        const auto i = static_cast<std::size_t>(2 * (jj - kSymbolCount));
        const auto f = static_cast<std::uint16_t>(HuffWeight[i] + HuffWeight[i + 1]);
        // The scan stops at i + 1 at the latest, since f is not below either child's weight; the
        // joined pair therefore never shifts and the link i stays right.
        int k = jj - 1;
        while (f < HuffWeight[static_cast<std::size_t>(k)]) --k;
        const auto place = static_cast<std::size_t>(k + 1);
        for (auto m = static_cast<std::size_t>(jj); m > place; --m) {
            HuffWeight[m] = HuffWeight[m - 1];
            HuffChild[m] = HuffChild[m - 1];
        }
        HuffWeight[place] = f;
        HuffChild[place] = static_cast<std::int16_t>(i);
    }
    // Relink the parents.
    for (std::size_t p = 0; p < kNodeCount; ++p) {
        const auto k = static_cast<std::size_t>(HuffChild[p]);
        HuffParent[k] = static_cast<std::int16_t>(p);
        if (k < kLeafBase) HuffParent[k + 1] = static_cast<std::int16_t>(p);
    }
}

void TLzhModel::UpdateModel(int symbol) {
    // Must come before the leaf lookup, because a rebuild moves leaves.
    if (HuffWeight[kRoot] == kRebuildWeight) RebuildModel();
    auto c = static_cast<std::size_t>(HuffParent[static_cast<std::size_t>(kLeafBase + symbol)]);
    do {
        const auto k = static_cast<std::uint16_t>(HuffWeight[c] + 1);
        HuffWeight[c] = k;
        // The sibling weighs at least 1, so the parent weighs at least k and the run ends before
        // it. With weights 1, 1, 1, 2 from c on, k is 2 and the node trades places with c + 2.
        if (k > HuffWeight[c + 1]) {
            // The node passes every following node of its old weight: find the last one.
            std::size_t l = c + 2;
            while (k > HuffWeight[l]) ++l;
            --l;
            HuffWeight[c] = HuffWeight[l];
            HuffWeight[l] = k;
            const auto i = static_cast<std::size_t>(HuffChild[c]);
            const auto jx = static_cast<std::size_t>(HuffChild[l]);
            HuffChild[l] = static_cast<std::int16_t>(i);
            HuffChild[c] = static_cast<std::int16_t>(jx);
            HuffParent[i] = static_cast<std::int16_t>(l);
            if (i < kLeafBase) HuffParent[i + 1] = static_cast<std::int16_t>(l);
            HuffParent[jx] = static_cast<std::int16_t>(c);
            if (jx < kLeafBase) HuffParent[jx + 1] = static_cast<std::int16_t>(c);
            c = l;
        }
        c = static_cast<std::size_t>(HuffParent[c]);
    } while (c != 0);
}

}  // namespace codec::lzh
