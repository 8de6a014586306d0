#include "LzwDecoder.h"

#include <string.h>

namespace {

// Inlined whatever the optimisation: a call per string, in the installer's
// size-optimised build, cost more than the copy.
#define ALWAYS_INLINE inline __attribute__((always_inline))

// One fixed-size move: the source is loaded whole before the store, so a
// source that runs into the destination is still read as it stood.
ALWAYS_INLINE void MoveStep(unsigned char* to, const unsigned char* from)
{
    unsigned char step[LzwDecoder::COPY_STEP];
    memcpy(step, from, sizeof step);
    memcpy(to, step, sizeof step);
}

// Copies a string of length bytes that ends at or before to, in forward
// steps; up to COPY_STEP - 1 bytes past its end are overwritten with
// whatever followed the source.
ALWAYS_INLINE void CopyString(unsigned char* to, const unsigned char* from, unsigned length)
{
    MoveStep(to, from);
    for (unsigned i = LzwDecoder::COPY_STEP; i < length; i += LzwDecoder::COPY_STEP)
        MoveStep(to + i, from + i);
}

inline uint32_t Span(uint32_t place, unsigned length) { return place | length << LzwDecoder::PLACE_BITS; }
inline unsigned LengthOf(uint32_t span) { return span >> LzwDecoder::PLACE_BITS; }
inline uint32_t PlaceOf(uint32_t span) { return span & LzwDecoder::PLACE_MASK; }

inline uint64_t LoadBigEndian(const unsigned char* p)
{
    uint64_t value;
    memcpy(&value, p, sizeof value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

}

LzwDecoder::LzwDecoder()
    : file(0),
      entries(0),
      input(0),
      inPos(0),
      inEnd(0),
      window(0),
      fault(FAULT_NONE),
      readError(0),
      bits(0),
      count(0),
      nextCode(LZW_FIRST_CODE),
      codeWidth(LZW_MIN_WIDTH),
      prevCode(LZW_NO_CODE),
      prevPlace(0),
      out(LITERALS),
      handed(LITERALS),
      ended(true)
{
}

void LzwDecoder::Attach(unsigned char* memory, CFile* archive)
{
    file = archive;
    entries = (Entry*)memory;
    input = memory + TABLE_SIZE;
    window = memory + WINDOW_OFFSET;
    inPos = inEnd = 0;
    fault = FAULT_NONE;
    readError = 0;
    for (unsigned c = 0; c < LITERALS; ++c)
        window[c] = (unsigned char)c;
    // The clear and end codes are never copied: marking them out of the
    // window sends them to DecodeCode without a test of their own.
    entries[LZW_CLEAR_CODE].span = entries[LZW_END_CODE].span = NOT_IN_WINDOW;
    BeginEntry();
}

void LzwDecoder::Detach()
{
    file = 0;
    entries = 0;
    input = window = 0;
    ended = true;
}

bool LzwDecoder::RefillInput()
{
    // Past the archive's end a read delivers nothing: decoding stale bytes
    // again could go on for ever, so the end of the file is a fault (a
    // well-formed archive is read up to its final zero byte only).
    if (fault != FAULT_NONE || !file)
        return false;
    unsigned long got = 0;
    FileError error = file->Read(input, INPUT_SIZE, &got);
    if (error) {
        readError = error;
        Fail(FAULT_READ);
        return false;
    }
    if (got == 0) {
        Fail(FAULT_DAMAGED);
        return false;
    }
    inEnd = (int)got;
    inPos = 0;
    return true;
}

bool LzwDecoder::FillBits(unsigned need)
{
    while (count < need) {
        if (inPos == inEnd && !RefillInput())
            return false;
        bits |= (uint64_t)input[inPos++] << (56 - count);
        count += 8;
    }
    return true;
}

bool LzwDecoder::EndCodeStream()
{
    // The next entry starts right after the byte that holds the first bit
    // after the end code (the padding byte): when the bit buffer is empty
    // that byte must still be read, and otherwise every whole byte it holds
    // past that one goes back. Those bytes all come from the current input
    // block: the block is refilled only when the bit buffer holds fewer
    // bits than a code, and the next code takes them all. The padding is
    // zero bits: anything else is not what a writer of the format wrote,
    // and shows a stream misread before its end.
    unsigned padding = count % 8 ? count % 8 : 8;
    if (count == 0) {
        if (inPos == inEnd && !RefillInput())
            return false;
        bits = (uint64_t)input[inPos++] << 56;
    } else {
        inPos -= (int)((count + 7) / 8 - 1);
    }
    bool zero = bits >> (64 - padding) == 0;
    bits = 0;
    count = 0;
    return zero;
}

void LzwDecoder::BeginEntry()
{
    // A new dictionary, whatever the previous entry left.
    nextCode = LZW_FIRST_CODE;
    codeWidth = LZW_MIN_WIDTH;
    prevCode = LZW_NO_CODE;
    prevPlace = 0;
    bits = 0;
    count = 0;
    out = handed = LITERALS;
    ended = entries == 0;
    for (unsigned c = 0; entries && c < LITERALS; ++c)
        entries[c].span = Span(c, 1);
}

void LzwDecoder::AddEntry()
{
    entries[nextCode].span = Span(prevPlace, LengthOf(entries[prevCode].span) + 1);
    entries[nextCode].link = prevCode;
    // One bit wider once nextCode reaches 1 << codeWidth.
    if (++nextCode >> codeWidth)
        ++codeWidth;
}

void LzwDecoder::WriteFromChain(unsigned code, unsigned length)
{
    unsigned char* to = window + out + length;
    uint32_t span;
    while (PlaceOf(span = entries[code].span) == NOT_IN_WINDOW) {
        *--to = (unsigned char)(entries[code].link >> LINK_BYTE_SHIFT);
        code = entries[code].link & 0xFFFF;
    }
    // Exactly: a fixed-size move would overwrite the bytes just placed.
    memcpy(to - LengthOf(span), window + PlaceOf(span), LengthOf(span));
}

bool LzwDecoder::DecodeCode(unsigned code)
{
    if (code == LZW_CLEAR_CODE) {
        nextCode = LZW_FIRST_CODE;
        codeWidth = LZW_MIN_WIDTH;
        prevCode = LZW_NO_CODE;
        return true;
    }
    if (code == LZW_END_CODE) {
        if (!EndCodeStream())
            Fail(FAULT_DAMAGED);
        return false;
    }
    unsigned length;
    if (prevCode == LZW_NO_CODE) {
        if (code >= LITERALS) {
            Fail(FAULT_DAMAGED);   // no string to extend
            return false;
        }
        window[out] = (unsigned char)code;
        length = 1;
    } else if (nextCode == LZW_MAX_CODES || code > nextCode) {
        Fail(FAULT_DAMAGED);   // no room, or a code not yet defined
        return false;
    } else if (code == nextCode) {
        // The code just defined: the previous string, which ends at out,
        // and its own first byte.
        unsigned prevLength = LengthOf(entries[prevCode].span);
        CopyString(window + out, window + prevPlace, prevLength);
        window[out + prevLength] = window[out];
        length = prevLength + 1;
        AddEntry();
    } else {
        length = LengthOf(entries[code].span);
        if (PlaceOf(entries[code].span) == NOT_IN_WINDOW)
            WriteFromChain(code, length);
        else
            CopyString(window + out, window + PlaceOf(entries[code].span), length);
        AddEntry();
    }
    entries[code].span = Span(out, length);
    prevCode = code;
    prevPlace = out;
    out += length;
    return true;
}

void LzwDecoder::DecodeWindow()
{
    // The common code, one already defined and still in the window after a
    // previous code, goes through this loop on locals; DecodeCode does
    // every other code and any code near the end of the input block. The
    // locals stand for the fields of the same names and are written back
    // around each DecodeCode call. The table, the input and the window are
    // all reached from base, the memory's start: with one base register
    // instead of three, the loop's values stay in registers (with a base
    // each, they were reloaded from the stack at every code).
    unsigned char* const base = (unsigned char*)entries;
    for (;;) {
        uint64_t b = bits;
        unsigned n = count;
        const unsigned char* in = input + inPos;
        const unsigned char* const lastLoad = input + inEnd - 8;
        uint32_t o = out;
        unsigned next = nextCode, width = codeWidth, prev = prevCode;
        unsigned wider = 1u << width;   // the next code at which width grows
        unsigned shift = 64 - width;    // cuts a code from the top of b
        // The span of the previous string, window[prevPlace..o); the new
        // entry is the same place one byte longer.
        uint32_t prevSpan = Span(prevPlace, o - prevPlace);
        unsigned code = 0;
        bool haveCode = false;
        bool fast = prev != LZW_NO_CODE && next < LZW_MAX_CODES;
        while (fast && o < DECODE_LIMIT && in <= lastLoad) {
            // Whole bytes into the bit buffer, 56 to 63 bits.
            b |= LoadBigEndian(in) >> n;
            in += (63 - n) >> 3;
            n |= 56;
            for (int k = 0; k < CODES_PER_REFILL; ++k) {
                code = (unsigned)(b >> shift);
                uint32_t found;
                if (code >= next || PlaceOf(found = ((Entry*)base)[code].span) == NOT_IN_WINDOW) {
                    haveCode = true;
                    break;
                }
                b <<= width;
                n -= width;
                unsigned length = LengthOf(found);
                CopyString(base + WINDOW_OFFSET + o, base + WINDOW_OFFSET + PlaceOf(found), length);
                ((Entry*)base)[next].span = prevSpan + (1u << PLACE_BITS);
                ((Entry*)base)[next].link = prev;
                prevSpan = Span(o, length);
                prev = code;
                o += length;
                if (++next == wider) {
                    ++width;
                    --shift;
                    wider <<= 1;
                    if (next == LZW_MAX_CODES) {
                        fast = false;
                        break;
                    }
                }
            }
            if (haveCode)
                break;
        }
        // A code cut in the fast loop stays in the bit buffer: the general
        // path reads it again, even past DECODE_LIMIT, as the slack holds
        // the strings of one refill.
        bits = b;
        count = n;
        inPos = (int)(in - input);
        out = o;
        nextCode = next;
        codeWidth = width;
        prevCode = prev;
        prevPlace = PlaceOf(prevSpan);
        if (!haveCode && out >= DECODE_LIMIT)
            return;
        if (!FillBits(codeWidth)) {
            Fail(FAULT_DAMAGED);
            ended = true;
            return;
        }
        code = (unsigned)(bits >> (64 - codeWidth));
        bits <<= codeWidth;
        count -= codeWidth;
        if (!DecodeCode(code)) {
            ended = true;
            return;
        }
    }
}

void LzwDecoder::MoveWindow()
{
    uint32_t keep = handed - HISTORY;
    uint32_t shift = keep - LITERALS;
    for (unsigned c = 0; c < LITERALS; ++c)
        entries[c].span = Span(c, 1);
    for (unsigned c = LZW_FIRST_CODE; c < nextCode; ++c) {
        uint32_t span = entries[c].span, place = PlaceOf(span);
        if (place == NOT_IN_WINDOW)
            continue;
        if (place >= keep) {
            entries[c].span = span - shift;
            continue;
        }
        entries[c].span = Span(NOT_IN_WINDOW, LengthOf(span));
        entries[c].link = (entries[c].link & 0xFFFF) | (uint32_t)window[place + LengthOf(span) - 1] << LINK_BYTE_SHIFT;
    }
    memmove(window + LITERALS, window + keep, out - keep);
    out -= shift;
    handed -= shift;
    prevPlace -= shift;
}

unsigned long LzwDecoder::Decode(unsigned long most, const unsigned char** bytes)
{
    if (out - handed < most && !ended) {
        if (handed > LITERALS + HISTORY)
            MoveWindow();
        DecodeWindow();
    }
    if (fault != FAULT_NONE)
        return 0;
    unsigned long ready = out - handed;
    unsigned long n = ready < most ? ready : most;
    *bytes = window + handed;
    handed += (uint32_t)n;
    return n;
}
