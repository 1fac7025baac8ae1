// The LZH encoder that writes the format's standard streams bit for bit (kirv --exact,
// TArchiveCodec::ExactPacking): greedy parsing over the match finder of lzh_match_finder.h,
// whose trees are node for node the reference encoder's (codec/reference/lzh_encode.cpp),
// so that it finds the same matches and writes the same bits. Its time per byte grows
// with the depth of the trees, which strings arriving in sorted order make into chains
// (up to the window's 4096 strings); LzhCompress (lzh_encode.cpp) bounds its search.
#include <memory>

#include "codec/lzh.h"
#include "codec/lzh_match_finder.h"

namespace codec {

using namespace lzh_encoder;

void LzhCompressExact(TCodecIo& io) {
    auto state = std::make_unique<EncoderState>();
    EncoderState& s = *state;
    Encoder encoder(io, s);
    s.model.ResetModel();
    encoder.ResetTrees();
    for (int i = 0; i < kStartFill; ++i) s.window[static_cast<std::size_t>(i)] = kStartByte;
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
    for (int i = 1; i <= kMaxMatch; ++i) encoder.InsertString(r - i);
    encoder.InsertString(r);
    do {
        if (s.MatchLength > n) s.MatchLength = static_cast<std::uint16_t>(n);
        if (s.MatchLength <= 2) {
            s.MatchLength = 1;
            encoder.EncodeSymbol(s.window[static_cast<std::size_t>(r)]);
        } else {
            encoder.EncodeSymbol(s.MatchLength + kMatchSymbolBase);
            encoder.EncodeDistance(s.MatchDistance);
        }
        // Of the m positions this symbol covers, only the last one's match is read
        // (it starts the next symbol): the others are only put into the trees.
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
            if (i + 1 < m) {
                encoder.InsertString<false>(r);
            } else {
                encoder.InsertString(r);
            }
        }
        for (; i < m; ++i) {
            encoder.RemoveString(oldest);
            oldest = (oldest + 1) & (kWindowSize - 1);
            r = (r + 1) & (kWindowSize - 1);
            if (--n > 0) encoder.InsertString(r);
        }
    } while (n > 0);
    encoder.FlushBits();
}


}  // namespace codec
