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
    MARGIN_PER_ENTRY = 2000,
    // Where the dictionary codes a block of BLOCK bytes at more than
    // CLEAR_ABOVE_HALF_BITS / 2 bits a byte, it does no better than the
    // 9-bit literals of a new one: the block is coded again after a clear.
    // On stretches that do not compress, codes then stay 9 and 10 bits wide
    // instead of growing to 13.
    BLOCK = 32,
    CLEAR_ABOVE_HALF_BITS = 19,
    // Codes wait here to be packed. A block adds at most a clear and, for
    // each of its bytes, a phrase and a clear; the batch goes out before a
    // block could overfill it.
    CODE_BATCH = 1 << 14,
    FLUSH_AT = CODE_BATCH - (2 * BLOCK + 1)
};

}

LzwEncoder::LzwEncoder() : out(new LzwBitWriter), window(WINDOW_SIZE), codes(CODE_BATCH) {}

LzwEncoder::~LzwEncoder() = default;

LzwEncoder::State LzwEncoder::Cleared()
{
    return State{Match{0, 0, 0, LzwDictionary::NO_SLOT}, LZW_FIRST_CODE, LZW_FIRST_CODE - 1, LZW_MIN_WIDTH};
}

template <bool Bounded>
size_t LzwEncoder::Parse(const unsigned char* data, size_t available, size_t stopAt)
{
    uint32_t* batch = codes.data();
    size_t n = codeCount;
    unsigned next = state.nextCode, width = state.readerWidth, readerCode = state.readerNext;
    Match longest = state.current;
    size_t pos = 0, bits = 0;
    // Reckoned once a block: the few codes of a block move it by one at
    // most.
    unsigned margin = 1 + (LZW_CLEAR_AT - readerCode) / MARGIN_PER_ENTRY;

    while (pos < stopAt) {
        const unsigned char* at = data + pos;
        size_t left = available - pos;
        if (longest.length == 0)
            longest = LzwDictionary::Literal(at[0]);
        // The string the last phrase defined may extend the match: it stands
        // in the slot that was free when the match was walked.
        if (dictionary.Taken(longest.freeSlot))
            dictionary.Walk<Bounded>(longest, at, left);

        // The phrase, and the longest match at the byte after it.
        Match phrase = longest;
        Match following = {1, 0, 0, LzwDictionary::NO_SLOT};
        unsigned length = longest.length;
        if (length == 1 || left <= length) {
            if (length < left) {
                following = LzwDictionary::Literal(at[length]);
                dictionary.Walk<Bounded>(following, at + length, left - length);
            }
        } else {
            following = LzwDictionary::Literal(at[length]);
            if (dictionary.WalkAndTestEarlier<Bounded>(following, at + length, left - length)) {
                Match afterShorter = LzwDictionary::Literal(at[length - 1]);
                dictionary.Walk<Bounded>(afterShorter, at + length - 1, left - length + 1);
                if (length - 1 + afterShorter.length >= length + following.length + margin) {
                    // It defines the longest match's string, which is there already.
                    phrase = Match{length - 1, dictionary.KeyOf(longest.code) >> 8, 0, LzwDictionary::NO_SLOT};
                    following = afterShorter;
                }
            }
        }

        batch[n++] = width << 16 | phrase.code;
        bits += width;
        if (++readerCode == 1u << width)
            ++width;
        if (phrase.length < left) {
            uint32_t key = phrase.code << 8 | at[phrase.length];
            dictionary.SetKey(next, key);
            // A string already there keeps its older code: both decode alike.
            if (phrase.freeSlot != LzwDictionary::NO_SLOT)
                dictionary.Define(phrase, key, next);
            ++next;
        }
        pos += phrase.length;
        longest = following;
        if (readerCode == LZW_CLEAR_AT) {
            batch[n++] = width << 16 | LZW_CLEAR_CODE;
            bits += width;
            dictionary.Empty(next);
            next = LZW_FIRST_CODE;
            readerCode = LZW_FIRST_CODE - 1;
            width = LZW_MIN_WIDTH;
            longest.length = 0;
        }
    }
    codeCount = n;
    parsedBits = bits;
    state = State{longest, next, readerCode, width};
    return pos;
}

template <bool Bounded>
size_t LzwEncoder::Block(const unsigned char* data, size_t available, size_t stopAt)
{
    stopAt = std::min(stopAt, (size_t)BLOCK);
    size_t first = codeCount;
    unsigned width = state.readerWidth;
    size_t coded = Parse<Bounded>(data, available, stopAt);
    if (2 * parsedBits <= CLEAR_ABOVE_HALF_BITS * coded)
        return coded;
    // The entry's last block: a clear can pay back only inside it and in
    // the end code's width, so it is kept only where the block comes out
    // smaller with it.
    bool last = Bounded && available <= BLOCK;
    uint32_t kept[2 * BLOCK + 1];
    size_t keptCount = codeCount - first, keptBits = parsedBits + state.readerWidth;
    State keptState = state;
    if (last)
        std::copy(codes.begin() + first, codes.begin() + codeCount, kept);
    codeCount = first;
    codes[codeCount++] = width << 16 | LZW_CLEAR_CODE;
    dictionary.Empty(state.nextCode);
    state = Cleared();
    coded = Parse<Bounded>(data, available, stopAt);
    if (last && width + parsedBits + state.readerWidth >= keptBits) {
        // Nothing follows but the end code: the dictionary is left empty.
        dictionary.Empty(state.nextCode);
        std::copy(kept, kept + keptCount, codes.begin() + first);
        codeCount = first + keptCount;
        state = keptState;
    }
    return coded;
}

void LzwEncoder::Encode(const Source& source, const Sink& sink)
{
    // One bit writer for every entry: most entries are small files, and a
    // new writer's buffer cost each of them a 64 KB fill.
    LzwBitWriter& out = *this->out;
    size_t pos = 0, end = 0;
    bool sourceEnded = false;
    // Every entry starts with a clear code and an empty dictionary.
    codes[0] = LZW_MIN_WIDTH << 16 | LZW_CLEAR_CODE;
    codeCount = 1;
    dictionary.Empty(state.nextCode);
    state = Cleared();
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
        // Up to where the look-ahead still has its bytes, with no bounds
        // checked; in the last WINDOW_LOOKAHEAD bytes of an entry, checked,
        // up to the end.
        size_t stopAt = sourceEnded ? end - pos : end - pos - WINDOW_LOOKAHEAD + 1;
        pos += sourceEnded ? Block<true>(window.data() + pos, end - pos, stopAt)
                           : Block<false>(window.data() + pos, end - pos, stopAt);
        if (codeCount >= FLUSH_AT) {
            out.PutCodes(codes.data(), codeCount);
            codeCount = 0;
            sink(out.Data(), out.Size());
            out.Drop();
        }
    }
    codes[codeCount++] = state.readerWidth << 16 | LZW_END_CODE;
    out.PutCodes(codes.data(), codeCount);
    out.Pad();
    sink(out.Data(), out.Size());
    out.Drop();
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
