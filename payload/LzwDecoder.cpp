#include "LzwDecoder.h"

#include <string.h>

namespace {

// One fixed-size move: the source is loaded whole before the store, so a
// source that runs into the destination is still read as it stood.
inline void MoveStep(unsigned char* to, const unsigned char* from)
{
    unsigned char step[LzwDecoder::COPY_STEP];
    memcpy(step, from, sizeof step);
    memcpy(to, step, sizeof step);
}

// Copies a string of length bytes that ends at or before to, in forward
// steps, and returns its first byte; up to COPY_STEP - 1 bytes past its end
// are overwritten with whatever followed the source.
inline unsigned char CopyString(unsigned char* to, const unsigned char* from, unsigned length)
{
    unsigned char step[LzwDecoder::COPY_STEP];
    memcpy(step, from, sizeof step);
    memcpy(to, step, sizeof step);
    for (unsigned i = LzwDecoder::COPY_STEP; i < length; i += LzwDecoder::COPY_STEP)
        MoveStep(to + i, from + i);
    return step[0];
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
      spans(0),
      links(0),
      input(0),
      inPos(0),
      inEnd(0),
      window(0),
      fault(FAULT_NONE),
      readError(0),
      bits(0),
      count(0),
      nextCode(0),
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
    spans = (uint32_t*)memory;
    links = spans + LZW_MAX_CODES;
    input = (unsigned char*)(links + LZW_MAX_CODES);
    window = input + INPUT_SIZE;
    inPos = inEnd = 0;
    fault = FAULT_NONE;
    readError = 0;
    for (unsigned c = 0; c < LITERALS; ++c)
        window[c] = (unsigned char)c;
    // The clear and end codes are never copied: marking them out of the
    // window sends them to DecodeCode without a test of their own.
    spans[LZW_CLEAR_CODE] = spans[LZW_END_CODE] = NOT_IN_WINDOW;
    BeginEntry();
}

void LzwDecoder::Detach()
{
    file = 0;
    spans = links = 0;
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
    // bits than a code, and the next code takes them all.
    if (count == 0) {
        if (inPos == inEnd && !RefillInput())
            return false;
        ++inPos;
    } else {
        inPos -= (int)((count + 7) / 8 - 1);
    }
    bits = 0;
    count = 0;
    return true;
}

void LzwDecoder::BeginEntry()
{
    // No dictionary until the entry's clear code: a stream that does not
    // start with one is damaged, whatever the previous entry left.
    nextCode = 0;
    codeWidth = LZW_MIN_WIDTH;
    prevCode = LZW_NO_CODE;
    prevPlace = 0;
    bits = 0;
    count = 0;
    out = handed = LITERALS;
    ended = spans == 0;
    for (unsigned c = 0; spans && c < LITERALS; ++c)
        spans[c] = Span(c, 1);
}

void LzwDecoder::AddEntry()
{
    spans[nextCode] = Span(prevPlace, LengthOf(spans[prevCode]) + 1);
    links[nextCode] = prevCode | (uint32_t)window[out] << LINK_BYTE_SHIFT;
    // One bit wider once nextCode reaches 1 << codeWidth.
    if (++nextCode >> codeWidth)
        ++codeWidth;
}

void LzwDecoder::WriteFromChain(unsigned code, unsigned length)
{
    unsigned char* to = window + out + length;
    while (code >= LITERALS) {
        *--to = (unsigned char)(links[code] >> LINK_BYTE_SHIFT);
        code = links[code] & 0xFFFF;
    }
    *--to = (unsigned char)code;
}

bool LzwDecoder::DecodeCode(unsigned code)
{
    if (code == LZW_CLEAR_CODE) {
        nextCode = LZW_FIRST_CODE;
        codeWidth = LZW_MIN_WIDTH;
        prevCode = LZW_NO_CODE;
        return true;
    }
    if (nextCode < LZW_FIRST_CODE) {
        Fail(FAULT_DAMAGED);   // no clear code yet
        return false;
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
        unsigned prevLength = LengthOf(spans[prevCode]);
        CopyString(window + out, window + prevPlace, prevLength);
        window[out + prevLength] = window[out];
        length = prevLength + 1;
        AddEntry();
    } else {
        length = LengthOf(spans[code]);
        if (PlaceOf(spans[code]) == NOT_IN_WINDOW)
            WriteFromChain(code, length);
        else
            CopyString(window + out, window + PlaceOf(spans[code]), length);
        AddEntry();
    }
    spans[code] = Span(out, length);
    prevCode = code;
    prevPlace = out;
    out += length;
    return true;
}

void LzwDecoder::DecodeWindow()
{
    // The common code, one already defined and still in the window after a
    // previous code, goes through this loop on locals, few enough to stay in
    // registers; DecodeCode does every other code and any code near the end
    // of the input block. The locals stand for the fields of the same names
    // and are written back around each DecodeCode call.
    unsigned char* const win = window;
    uint32_t* const span = spans;
    uint32_t* const link = links;
    for (;;) {
        uint64_t b = bits;
        unsigned n = count;
        const unsigned char* in = input + inPos;
        const unsigned char* const lastLoad = input + inEnd - 8;
        uint32_t o = out;
        unsigned next = nextCode, width = codeWidth, prev = prevCode;
        // The span of the previous string, win[prevPlace..o); the new entry
        // is the same place one byte longer.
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
                code = (unsigned)(b >> (64 - width));
                b <<= width;
                n -= width;
                uint32_t found;
                if (code >= next || PlaceOf(found = span[code]) == NOT_IN_WINDOW) {
                    haveCode = true;
                    break;
                }
                unsigned length = LengthOf(found);
                unsigned char first = CopyString(win + o, win + PlaceOf(found), length);
                span[next] = prevSpan + (1u << PLACE_BITS);
                link[next] = prev | (uint32_t)first << LINK_BYTE_SHIFT;
                prevSpan = Span(o, length);
                span[code] = prevSpan;
                prev = code;
                o += length;
                if (++next >> width) {
                    ++width;
                    if (next == LZW_MAX_CODES) {
                        fast = false;
                        break;
                    }
                }
            }
            if (haveCode)
                break;
        }
        bits = b;
        count = n;
        inPos = (int)(in - input);
        out = o;
        nextCode = next;
        codeWidth = width;
        prevCode = prev;
        prevPlace = PlaceOf(prevSpan);
        // A code cut in the fast loop is decoded even past DECODE_LIMIT: the
        // slack holds the strings of one refill.
        if (!haveCode) {
            if (out >= DECODE_LIMIT)
                return;
            if (!FillBits(codeWidth)) {
                Fail(FAULT_DAMAGED);
                ended = true;
                return;
            }
            code = (unsigned)(bits >> (64 - codeWidth));
            bits <<= codeWidth;
            count -= codeWidth;
        }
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
    memmove(window + LITERALS, window + keep, out - keep);
    out -= shift;
    handed -= shift;
    prevPlace -= shift;
    for (unsigned c = 0; c < LITERALS; ++c)
        spans[c] = Span(c, 1);
    for (unsigned c = LZW_FIRST_CODE; c < nextCode; ++c) {
        uint32_t place = PlaceOf(spans[c]);
        place = place == NOT_IN_WINDOW || place < keep ? NOT_IN_WINDOW : place - shift;
        spans[c] = Span(place, LengthOf(spans[c]));
    }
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
