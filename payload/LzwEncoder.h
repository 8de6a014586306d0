// Writes the LZW code stream of one archive entry (host only: the packer).
//
// The streams follow LzwFormat.h exactly: a clear code first, a clear code
// when the reader's next free code reaches LZW_CLEAR_AT, the end code and
// the padding. Any code that stands in the reader's dictionary when it is
// read decodes with the standard rule, so the parse is free: where a phrase
// one byte shorter than the longest lets the next phrase reach clearly
// further, the encoder takes the shorter one. The writer may also clear
// whenever it likes: it clears where the dictionary codes no better than
// the literals of a new one would.
#pragma once

#include "LzwDictionary.h"
#include "LzwFormat.h"

#include <stdint.h>
#include <functional>
#include <memory>
#include <vector>

class LzwBitWriter;

class LzwEncoder {
public:
    // Fills buffer with up to size bytes of the entry; 0 at its end.
    using Source = std::function<size_t(unsigned char* buffer, size_t size)>;
    // Receives the stream's bytes as they are complete.
    using Sink = std::function<void(const unsigned char* bytes, size_t size)>;

    LzwEncoder();
    ~LzwEncoder();
    void Encode(const Source& source, const Sink& sink);

private:
    using Match = LzwDictionary::Match;

    // Where a parse stands between calls.
    struct State {
        Match current;          // the longest match where the parse goes on; length 0: not walked
        unsigned nextCode;      // the next code this writer assigns
        // The reader's next free code; one less while the first code after
        // a clear, which adds no entry, is still to come.
        unsigned readerNext;
        unsigned readerWidth;   // the width the reader reads the next code at
    };
    static State Cleared();

    // Codes the phrases that start in the next block of data[0..available),
    // before stopAt; returns where the next phrase starts. Where the block
    // comes out no smaller than literals would after a clear, it clears and
    // codes the block again.
    template <bool Bounded>
    size_t Block(const unsigned char* data, size_t available, size_t stopAt);
    // Codes the phrases of data[0..available) that start before stopAt into
    // the batch; returns where the next phrase starts, and parsedBits says
    // how many bits the codes take. At each phrase it walks the longest
    // match after it; where the dictionary may hold the string a phrase one
    // byte shorter would need after it to reach further, it walks the match
    // after that phrase too, and takes the shorter phrase when it reaches
    // clearly further. The state lives in locals while it runs, so that no
    // store to a table can be taken for a change of it.
    template <bool Bounded>
    size_t Parse(const unsigned char* data, size_t available, size_t stopAt);

    LzwDictionary dictionary;
    State state = Cleared();
    std::unique_ptr<LzwBitWriter> out;   // empty between entries
    std::vector<unsigned char> window;
    std::vector<uint32_t> codes;       // width << 16 | code, not yet packed
    size_t codeCount = 0;
    size_t parsedBits = 0;
};

// The code stream of data[0..size), whole.
std::vector<unsigned char> LzwEncode(const unsigned char* data, size_t size);
