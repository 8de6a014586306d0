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
// steps; up to COPY_STEP - 1 bytes past its end are overwritten with
// whatever followed the source.
inline void CopyString(unsigned char* to, const unsigned char* from, unsigned length)
{
    MoveStep(to, from);
    for (unsigned i = LzwDecoder::COPY_STEP; i < length; i += LzwDecoder::COPY_STEP)
        MoveStep(to + i, from + i);
}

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
      appended(0),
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
      widthLimit(1 << LZW_MIN_WIDTH),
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
    appended = memory + LZW_MAX_CODES * sizeof(Entry);
    memset(appended + LZW_MAX_CODES, 0, INPUT_HEADROOM);
    input = appended + LZW_MAX_CODES + INPUT_HEADROOM;
    window = input + INPUT_SIZE;
    inPos = inEnd = 0;
    fault = FAULT_NONE;
    readError = 0;
    for (unsigned c = 0; c < LITERALS; ++c) {
        window[c] = (unsigned char)c;
        entries[c].length = 1;
        appended[c] = (unsigned char)c;
    }
    // The clear and end codes are never copied: marking them out of the
    // window sends them to DecodeCode without a test of their own.
    entries[LZW_CLEAR_CODE].place = entries[LZW_END_CODE].place = NOT_IN_WINDOW;
    BeginEntry();
}

void LzwDecoder::Detach()
{
    file = 0;
    entries = 0;
    appended = input = window = 0;
    ended = true;
}

bool LzwDecoder::RefillInput()
{
    // Past the archive's end a read delivers nothing: decoding stale bytes
    // again could go on for ever, so the end of the file is a fault (a
    // well-formed archive is read up to its final zero byte only).
    if (fault != FAULT_NONE || !file)
        return false;
    // The headroom keeps the block's last bytes, which the bit buffer may
    // still hold when an entry ends (EndCodeStream).
    memmove(input - INPUT_HEADROOM, input + inEnd - INPUT_HEADROOM, INPUT_HEADROOM);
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
    // The end code's last bit lies in the padding byte's predecessor or the
    // padding byte itself; the next entry starts right after the byte that
    // holds the first bit after the end code, so when the bit buffer is
    // empty that byte must still be read, and otherwise every whole byte
    // it holds past that one goes back.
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
    widthLimit = 1 << LZW_MIN_WIDTH;
    prevCode = LZW_NO_CODE;
    prevPlace = 0;
    bits = 0;
    count = 0;
    out = handed = LITERALS;
    ended = entries == 0;
    for (unsigned c = 0; entries && c < LITERALS; ++c)
        entries[c].place = c;
}

void LzwDecoder::AddEntry()
{
    Entry& entry = entries[nextCode];
    entry.place = prevPlace;
    entry.length = (uint16_t)(entries[prevCode].length + 1);
    entry.prefix = (uint16_t)prevCode;
    appended[nextCode] = window[out];
    if (++nextCode == widthLimit) {
        ++codeWidth;
        widthLimit <<= 1;
    }
}

void LzwDecoder::WriteFromChain(unsigned code, unsigned length)
{
    unsigned char* to = window + out + length;
    while (code >= LITERALS) {
        *--to = appended[code];
        code = entries[code].prefix;
    }
    *--to = (unsigned char)code;
}

bool LzwDecoder::DecodeCode(unsigned code)
{
    if (code == LZW_CLEAR_CODE) {
        nextCode = LZW_FIRST_CODE;
        codeWidth = LZW_MIN_WIDTH;
        widthLimit = 1 << LZW_MIN_WIDTH;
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
        unsigned prevLength = entries[prevCode].length;
        CopyString(window + out, window + prevPlace, prevLength);
        window[out + prevLength] = window[out];
        length = prevLength + 1;
        AddEntry();
    } else {
        length = entries[code].length;
        if (entries[code].place == NOT_IN_WINDOW)
            WriteFromChain(code, length);
        else
            CopyString(window + out, window + entries[code].place, length);
        AddEntry();
    }
    entries[code].place = out;
    prevCode = code;
    prevPlace = out;
    out += length;
    return true;
}

void LzwDecoder::DecodeWindow()
{
    // The common code, one already defined and still in the window, goes
    // through this loop on locals; DecodeCode does every other and any code
    // near the end of the input block. The locals are the fields of the
    // same names and are written back around each DecodeCode call.
    unsigned char* const win = window;
    Entry* const dictionary = entries;
    unsigned char* const last = appended;
    const unsigned char* const in = input;
    for (;;) {
        uint64_t b = bits;
        unsigned n = count;
        int pos = inPos;
        const int end = inEnd;
        uint32_t o = out;
        unsigned next = nextCode, width = codeWidth, limit = widthLimit, prev = prevCode;
        uint32_t prevAt = prevPlace;
        // Below it a code is defined and adds an entry; 0 when no code may.
        unsigned fastLimit = prev != LZW_NO_CODE && next < LZW_MAX_CODES ? next : 0;
        unsigned code = 0;
        bool haveCode = false;
        while (o < DECODE_LIMIT && end - pos >= 8) {
            // Whole bytes into the bit buffer, up to 63 bits.
            b |= LoadBigEndian(in + pos) >> n;
            pos += (int)((63 - n) >> 3);
            n |= 56;
            code = (unsigned)(b >> (64 - width));
            b <<= width;
            n -= width;
            if (code >= fastLimit || dictionary[code].place == NOT_IN_WINDOW) {
                haveCode = true;
                break;
            }
            Entry& entry = dictionary[code];
            unsigned length = entry.length;
            CopyString(win + o, win + entry.place, length);
            Entry& added = dictionary[next];
            added.place = prevAt;
            added.length = (uint16_t)(dictionary[prev].length + 1);
            added.prefix = (uint16_t)prev;
            last[next] = win[o];
            fastLimit = ++next;
            if (next == limit) {
                ++width;
                limit <<= 1;
                if (next == LZW_MAX_CODES)
                    fastLimit = 0;
            }
            entry.place = o;
            prev = code;
            prevAt = o;
            o += length;
        }
        bits = b;
        count = n;
        inPos = pos;
        out = o;
        nextCode = next;
        codeWidth = width;
        widthLimit = limit;
        prevCode = prev;
        prevPlace = prevAt;
        if (out >= DECODE_LIMIT)
            return;
        if (!haveCode) {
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
        entries[c].place = c;
    for (unsigned c = LZW_FIRST_CODE; c < nextCode; ++c) {
        uint32_t place = entries[c].place;
        entries[c].place = place == NOT_IN_WINDOW || place < keep ? NOT_IN_WINDOW : place - shift;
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
