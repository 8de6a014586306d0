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

LzwEncoder::LzwEncoder()
    : table(HASH_SLOTS), keyOf(LZW_MAX_CODES), filled(LZW_MAX_CODES), window(WINDOW_SIZE), codes(CODE_BATCH)
{
    for (std::vector<uint64_t>& bits : shortStrings)
        bits.resize((1 << SHORT_STRING_BITS_LOG) / 64);
}

void LzwEncoder::EmptyTable(unsigned codesDefined)
{
    // Slot by slot: most entries are small files, whose few codes would not
    // pay for wiping the whole table.
    for (unsigned code = LZW_FIRST_CODE; code < codesDefined; ++code)
        table[filled[code]] = 0;
    for (std::vector<uint64_t>& bits : shortStrings)
        std::fill(bits.begin(), bits.end(), 0);
}

template <bool Bounded>
inline bool LzwEncoder::Step(const uint64_t* slots, Match& match, const unsigned char* data, size_t available)
{
    if (Bounded && match.length >= available) {
        match.freeSlot = NO_SLOT;
        return false;
    }
    unsigned char byte = data[match.length];
    uint64_t key = (uint64_t)match.code << 8 | byte;
    uint32_t hash = StringHash(match.hash, byte);
    unsigned slot = hash >> (32 - HASH_BITS);
    uint64_t entry;
    while ((entry = slots[slot]) != 0 && entry >> 16 != key)
        slot = (slot + 1) & (HASH_SLOTS - 1);
    if (entry == 0) {
        match.freeSlot = slot;
        return false;
    }
    match.code = (unsigned)entry & 0xFFFF;
    match.hash = hash;
    ++match.length;
    return true;
}

template <bool Bounded>
inline void LzwEncoder::Walk(const uint64_t* slots, Match& match, const unsigned char* data, size_t available)
{
    while (Step<Bounded>(slots, match, data, available)) {
    }
}

template <bool Bounded>
inline void LzwEncoder::WalkPair(const uint64_t* slots, Match& a, const unsigned char* aData, size_t aAvailable,
                                 Match& b, const unsigned char* bData, size_t bAvailable)
{
    // In step, so that the lookups of one wait for memory alongside those of
    // the other: the pair costs little more than one walk.
    bool aOn = true, bOn = true;
    while (aOn && bOn) {
        aOn = Step<Bounded>(slots, a, aData, aAvailable);
        bOn = Step<Bounded>(slots, b, bData, bAvailable);
    }
    if (aOn)
        Walk<Bounded>(slots, a, aData, aAvailable);
    if (bOn)
        Walk<Bounded>(slots, b, bData, bAvailable);
}

template <bool Bounded>
size_t LzwEncoder::Parse(const unsigned char* data, size_t available, size_t stopAt)
{
    const uint64_t* slots = table.data();
    uint32_t* keys = keyOf.data();
    uint32_t* batch = codes.data();
    size_t count = codeCount;
    unsigned next = nextCode, width = readerWidth, readerCode = readerNext;
    bool first = afterClear;
    Match longest = current;
    size_t pos = 0;

    while (pos < stopAt && count < CODE_BATCH - 2) {
        const unsigned char* at = data + pos;
        size_t left = available - pos;
        if (longest.length == 0)
            longest = Literal(at[0]);
        // The string the last phrase defined may extend the match: it stands
        // in the slot that was free when the match was walked.
        if (longest.freeSlot == NO_SLOT || slots[longest.freeSlot] != 0)
            Walk<Bounded>(slots, longest, at, left);

        // The phrase, and the longest match at the byte after it.
        Match phrase = longest;
        Match following = {1, 0, 0, NO_SLOT};
        unsigned length = longest.length;
        // The shorter phrase can only win when the match after it is longer
        // than the margin and one byte: three bytes at least, four once the
        // margin is two, and most such strings are not there.
        unsigned margin = 1 + (LZW_CLEAR_AT - readerCode) / MARGIN_PER_ENTRY;
        unsigned needed = margin > 1 ? 4 : 3;
        if (length == 1 || left < length - 1 + needed || !MayHave(at + length - 1, needed)) {
            if (length < left) {
                following = Literal(at[length]);
                Walk<Bounded>(slots, following, at + length, left - length);
            }
        } else {
            Match afterShorter = Literal(at[length - 1]);
            following = Literal(at[length]);
            WalkPair<Bounded>(slots, following, at + length, left - length, afterShorter, at + length - 1, left - length + 1);
            if (length - 1 + afterShorter.length >= length + following.length + margin) {
                // It defines the longest match's string, which is there already.
                phrase = Match{length - 1, keys[longest.code] >> 8, 0, NO_SLOT};
                following = afterShorter;
            }
        }

        batch[count++] = width << 16 | phrase.code;
        if (!first && ++readerCode == 1u << width)
            ++width;
        first = false;
        if (phrase.length < left) {
            uint32_t key = phrase.code << 8 | at[phrase.length];
            keys[next] = key;
            // A string already there keeps its older code: both decode alike.
            if (phrase.freeSlot != NO_SLOT) {
                table[phrase.freeSlot] = (uint64_t)key << 16 | next;
                filled[next] = (uint16_t)phrase.freeSlot;
                if (phrase.length == 2 || phrase.length == 3)
                    Mark(at, phrase.length + 1);
            }
            ++next;
        }
        pos += phrase.length;
        longest = following;
        if (readerCode == LZW_CLEAR_AT) {
            batch[count++] = width << 16 | LZW_CLEAR_CODE;
            EmptyTable(next);
            next = readerCode = LZW_FIRST_CODE;
            width = LZW_MIN_WIDTH;
            first = true;
            longest.length = 0;
        }
    }
    codeCount = count;
    nextCode = next;
    readerWidth = width;
    readerNext = readerCode;
    afterClear = first;
    current = longest;
    return pos;
}

void LzwEncoder::Encode(const Source& source, const Sink& sink)
{
    LzwBitWriter out;
    size_t pos = 0, end = 0;
    bool sourceEnded = false;
    // Every entry starts with a clear code and an empty dictionary.
    codes[0] = LZW_MIN_WIDTH << 16 | LZW_CLEAR_CODE;
    codeCount = 1;
    EmptyTable(nextCode);
    nextCode = readerNext = LZW_FIRST_CODE;
    readerWidth = LZW_MIN_WIDTH;
    afterClear = true;
    current.length = 0;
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
        pos += sourceEnded ? Parse<true>(window.data() + pos, end - pos, stopAt)
                           : Parse<false>(window.data() + pos, end - pos, stopAt);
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
