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
    // The shorter phrase defines a string that is already there, so one
    // code of the dictionary is lost: the next phrase must reach at least
    // one byte further, and one more for every MARGIN_PER_ENTRY codes the
    // dictionary has yet to fill before its clear (a lost code costs more
    // the longer it would have served).
    MARGIN_PER_ENTRY = 1500,
    // Codes wait here to be packed; a phrase adds at most two (with a clear).
    CODE_BATCH = 1 << 14
};

}

LzwEncoder::LzwEncoder() : table(HASH_SLOTS), keyOf(LZW_MAX_CODES), window(WINDOW_SIZE), codes(CODE_BATCH) {}

inline bool LzwEncoder::Step(Match& match, const unsigned char* data, size_t available) const
{
    if (match.length >= available) {
        match.freeSlot = NO_SLOT;
        return false;
    }
    uint64_t key = ((uint64_t)match.code << 8 | data[match.length]) + 1;
    unsigned slot = Slot(key);
    uint64_t entry;
    while ((entry = table[slot]) != 0 && entry >> 16 != key)
        slot = (slot + 1) & (HASH_SLOTS - 1);
    if (entry == 0) {
        match.freeSlot = slot;
        return false;
    }
    match.code = (unsigned)entry & 0xFFFF;
    ++match.length;
    return true;
}

inline void LzwEncoder::Walk(Match& match, const unsigned char* data, size_t available) const
{
    while (Step(match, data, available)) {
    }
}

inline void LzwEncoder::WalkPair(Match& a, const unsigned char* aData, size_t aAvailable, Match& b,
                                 const unsigned char* bData, size_t bAvailable) const
{
    // In step, so that the lookups of one wait for memory alongside those of
    // the other: the pair costs little more than one walk.
    bool aOn = true, bOn = true;
    while (aOn && bOn) {
        aOn = Step(a, aData, aAvailable);
        bOn = Step(b, bData, bAvailable);
    }
    if (aOn)
        Walk(a, aData, aAvailable);
    if (bOn)
        Walk(b, bData, bAvailable);
}

inline LzwEncoder::Match LzwEncoder::Choose(const Match& longest, const unsigned char* data, size_t available,
                                            Match& following) const
{
    unsigned length = longest.length;
    following = Match{1, data[length], NO_SLOT};
    if (length == 1) {
        Walk(following, data + 1, available - 1);
        return longest;
    }
    Match afterShorter = {1, data[length - 1], NO_SLOT};
    WalkPair(following, data + length, available - length, afterShorter, data + length - 1, available - length + 1);
    unsigned margin = 1 + (LZW_CLEAR_AT - readerNext) / MARGIN_PER_ENTRY;
    if (length - 1 + afterShorter.length < length + following.length + margin)
        return longest;
    following = afterShorter;
    return Match{length - 1, keyOf[longest.code] >> 8, NO_SLOT};
}

inline void LzwEncoder::Define(unsigned code, unsigned char byte, unsigned slot)
{
    uint32_t key = code << 8 | byte;
    keyOf[nextCode] = key;
    // A shorter phrase defines a string already there (NO_SLOT): it keeps
    // its older code, and both decode alike.
    if (slot != NO_SLOT)
        table[slot] = ((uint64_t)key + 1) << 16 | nextCode;
    ++nextCode;
}

void LzwEncoder::Clear()
{
    codes[codeCount++] = readerWidth << 16 | LZW_CLEAR_CODE;
    nextCode = readerNext = LZW_FIRST_CODE;
    readerWidth = LZW_MIN_WIDTH;
    afterClear = true;
    std::fill(table.begin(), table.end(), 0);
}

inline void LzwEncoder::Emit(unsigned code)
{
    codes[codeCount++] = readerWidth << 16 | code;
    if (!afterClear && ++readerNext == 1u << readerWidth)
        ++readerWidth;
    afterClear = false;
}

size_t LzwEncoder::Parse(const unsigned char* data, size_t available, size_t stopAt, Match& current)
{
    size_t pos = 0;
    while (pos < stopAt && codeCount < CODE_BATCH - 2) {
        const unsigned char* at = data + pos;
        size_t left = available - pos;
        if (current.length == 0)
            current = Match{1, at[0], NO_SLOT};
        // The string the last phrase defined may extend the match: it stands
        // in the slot that was free when the match was walked.
        if (current.freeSlot == NO_SLOT || table[current.freeSlot] != 0)
            Walk(current, at, left);

        Match following = {0, 0, NO_SLOT};
        Match phrase = current.length < left ? Choose(current, at, left, following) : current;
        Emit(phrase.code);
        if (phrase.length < left)
            Define(phrase.code, at[phrase.length], phrase.freeSlot);
        pos += phrase.length;
        current = following;
        if (readerNext == LZW_CLEAR_AT) {
            Clear();
            current.length = 0;
        }
    }
    return pos;
}

void LzwEncoder::Encode(const Source& source, const Sink& sink)
{
    LzwBitWriter out;
    size_t pos = 0, end = 0;
    bool sourceEnded = false;
    Match current = {0, 0, NO_SLOT};   // the longest match at window[pos]

    readerWidth = LZW_MIN_WIDTH;
    codeCount = 0;
    Clear();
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
        // Up to where the look-ahead still has its bytes, or to the end.
        size_t stopAt = sourceEnded ? end - pos : end - pos - WINDOW_LOOKAHEAD + 1;
        pos += Parse(window.data() + pos, end - pos, stopAt, current);
        if (codeCount >= CODE_BATCH - 2) {
            out.PutCodes(codes.data(), codeCount);
            codeCount = 0;
            sink(out.Data(), out.Size());
            out.Drop();
        }
    }
    codes[codeCount++] = readerWidth << 16 | LZW_END_CODE;
    out.PutCodes(codes.data(), codeCount);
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
