#include "LzwEncoder.h"

#include "LzwBitWriter.h"

#include <algorithm>
#include <string.h>

namespace {

enum {
    LONGEST_STRING = LZW_MAX_CODES,  // a string is never longer than the codes
    // A look-ahead step needs the string at a position and the one after it.
    WINDOW_LOOKAHEAD = 2 * LONGEST_STRING,
    WINDOW_SIZE = 1 << 20,
    // The positions one phrase looks at lie within a few bytes of each
    // other; a longer ring would only hold matches that no phrase asks for.
    MEMO_SIZE = 64,
    // Lengths tried below the longest match. Each costs a walk of the
    // dictionary; a fifth one gains nothing measurable.
    SHORTER_TRIED = 4,
    // A shorter phrase defines a string that is already there, so one code
    // of the dictionary is lost: it must let the next phrase reach this many
    // bytes further, plus one byte for every MARGIN_PER_ENTRY codes the
    // dictionary has yet to fill before its clear (a lost code costs more
    // the longer it would have served).
    MARGIN_PER_ENTRY = 1500
};

}

LzwEncoder::LzwEncoder()
    : table(HASH_SLOTS), keyOf(LZW_MAX_CODES), memo(MEMO_SIZE), memoTag(MEMO_SIZE, ~(uint64_t)0),
      window(WINDOW_SIZE)
{
}

void LzwEncoder::Walk(Walker* walkers, unsigned count) const
{
    while (count) {
        for (unsigned w = 0; w < count;) {
            Match& match = *walkers[w].match;
            bool longer = false;
            if (match.length < walkers[w].available) {
                uint64_t key = (uint64_t)match.code << 8 | walkers[w].data[match.length];
                unsigned slot = Slot(key);
                uint64_t entry;
                while ((entry = table[slot]) != 0 && entry >> 16 != key)
                    slot = (slot + 1) & (HASH_SLOTS - 1);
                if (entry != 0) {
                    match.code = (unsigned)entry & 0xFFFF;
                    ++match.length;
                    longer = true;
                } else {
                    match.freeSlot = slot;
                }
            } else {
                match.freeSlot = NO_SLOT;   // its end is the window's: more bytes may come
            }
            if (longer)
                ++w;
            else
                walkers[w] = walkers[--count];
        }
    }
}

LzwEncoder::Match& LzwEncoder::MatchAt(uint64_t position, const unsigned char* data, bool& known)
{
    size_t ring = position % MEMO_SIZE;
    uint64_t tag = position ^ dictionaryId << 40;
    known = memoTag[ring] == tag;
    if (!known) {
        memoTag[ring] = tag;
        memo[ring] = Match{1, data[0], NO_SLOT};
    }
    return memo[ring];
}

LzwEncoder::Match LzwEncoder::Choose(uint64_t position, const unsigned char* data, size_t available)
{
    bool known;
    Match longest = MatchAt(position, data, known);
    // A string defined since the match was remembered may extend it: it
    // would stand in the slot that was free then.
    if (!known || longest.freeSlot == NO_SLOT || table[longest.freeSlot] != 0) {
        Walker walker = {&longest, data, available};
        Walk(&walker, 1);
    }
    unsigned length = longest.length;
    if (length > 1 && length < available) {
        unsigned shortest = length > SHORTER_TRIED ? length - SHORTER_TRIED : 1;
        Match* after[SHORTER_TRIED + 1];   // after[k - shortest]: the match after k bytes
        Walker walkers[SHORTER_TRIED + 1];
        unsigned count = 0;
        for (unsigned k = shortest; k <= longest.length; ++k) {
            after[k - shortest] = &MatchAt(position + k, data + k, known);
            if (!known)
                walkers[count++] = Walker{after[k - shortest], data + k, available - k};
        }
        Walk(walkers, count);

        size_t greedyReach = length + after[length - shortest]->length;
        size_t bar = greedyReach + 1 + (LZW_CLEAR_AT - readerNext) / MARGIN_PER_ENTRY;
        size_t reach = greedyReach;
        for (unsigned k = longest.length - 1; k >= shortest; --k) {
            size_t r = k + after[k - shortest]->length;
            if (r >= bar && r > reach) {
                reach = r;
                length = k;
            }
        }
    }
    Match chosen = longest;
    if (length < longest.length) {
        chosen.freeSlot = NO_SLOT;
        for (; chosen.length > length; --chosen.length)
            chosen.code = keyOf[chosen.code] >> 8;
    }
    return chosen;
}

void LzwEncoder::Define(unsigned code, unsigned char byte, unsigned slot)
{
    uint64_t key = (uint64_t)code << 8 | byte;
    keyOf[nextCode] = (uint32_t)key;
    // A string already present keeps its older code: both decode alike.
    if (slot != NO_SLOT)
        table[slot] = key << 16 | nextCode;
    ++nextCode;
}

void LzwEncoder::Clear(LzwBitWriter& out)
{
    out.Put(LZW_CLEAR_CODE, readerWidth);
    nextCode = readerNext = LZW_FIRST_CODE;
    readerWidth = LZW_MIN_WIDTH;
    afterClear = true;
    ++dictionaryId;
    std::fill(table.begin(), table.end(), 0);
}

void LzwEncoder::Emit(LzwBitWriter& out, unsigned code)
{
    out.Put(code, readerWidth);
    if (!afterClear && ++readerNext == 1u << readerWidth)
        ++readerWidth;
    afterClear = false;
}

void LzwEncoder::Encode(const Source& source, const Sink& sink)
{
    LzwBitWriter out;
    size_t pos = 0, end = 0;
    uint64_t position = 0;   // of window[pos] in the entry
    bool sourceEnded = false;

    readerWidth = LZW_MIN_WIDTH;
    Clear(out);
    for (;;) {
        if (!sourceEnded && end - pos < WINDOW_LOOKAHEAD) {
            memmove(window.data(), window.data() + pos, end - pos);
            end -= pos;
            pos = 0;
            while (!sourceEnded && end < WINDOW_SIZE) {
                size_t got = source(window.data() + end, WINDOW_SIZE - end);
                end += got;
                sourceEnded = got == 0;
            }
        }
        if (pos == end)
            break;

        const unsigned char* data = window.data() + pos;
        size_t available = end - pos;
        Match phrase = Choose(position, data, available);
        Emit(out, phrase.code);
        if (phrase.length < available)
            Define(phrase.code, data[phrase.length], phrase.freeSlot);
        pos += phrase.length;
        position += phrase.length;
        if (readerNext == LZW_CLEAR_AT)
            Clear(out);

        if (out.Full()) {
            sink(out.Data(), out.Size());
            out.Drop();
        }
    }
    out.Put(LZW_END_CODE, readerWidth);
    out.Pad();
    sink(out.Data(), out.Size());
}

std::vector<unsigned char> LzwEncode(const unsigned char* data, size_t size)
{
    std::vector<unsigned char> stream;
    size_t given = 0;
    LzwEncoder().Encode(
        [&](unsigned char* buffer, size_t room) {
            size_t n = std::min(room, size - given);
            if (n)
                memcpy(buffer, data + given, n);
            given += n;
            return n;
        },
        [&](const unsigned char* bytes, size_t n) { stream.insert(stream.end(), bytes, bytes + n); });
    return stream;
}
