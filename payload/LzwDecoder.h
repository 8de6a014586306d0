// The decoder of an archive entry's LZW code stream (LzwFormat.h): bytes in
// from the archive file, codes out of the bit stream, strings out of the
// dictionary, decoded bytes out through a window of its own.
//
// Every string is a copy: a literal from a constant table at the window's
// start, a dictionary string from a copy of it in the window: the one that
// defined it, or the one the general path last wrote.
// Only a string that has left the window is rebuilt from its prefix chain.
// Copies move 16 bytes at a time into slack past the window's end.
//
// An entry starts with an empty dictionary, as after a clear code: the
// packer writes a clear code first, and a stream without one decodes the
// same. A stream that breaks the format ends the entry as damaged instead of
// being decoded somehow: a dictionary code with no previous code, a code
// above the next free code, a code that needs a new entry when the
// dictionary is full, padding after the end code that is not zero, or an
// archive that ends early. Every table access
// happens after the code's range check, so no input reads or writes out of
// bounds, and every code consumes input, so none loops.
//
// The decoder never allocates: its owner gives it MEMORY_SIZE bytes, one
// block per archive whatever the size of the entries.
#pragma once

#include "File.h"
#include "LzwFormat.h"

#include <stdint.h>

class LzwDecoder {
public:
    enum Fault { FAULT_NONE, FAULT_DAMAGED, FAULT_READ };
    enum {
        INPUT_SIZE = 64512,     // the archive is read in blocks of this size
        LITERALS = 256,         // window[0..255] holds the byte values themselves
        HISTORY = 65536,        // output kept for copies once handed out
        WINDOW_CHUNK = 131072,  // output decoded between two moves of the window
        // The longest string: entries 258-8191 each add one byte to a literal.
        LONGEST_STRING = LZW_MAX_CODES - LZW_FIRST_CODE + 1,
        COPY_STEP = 16,         // bytes of one fixed-size move
        // Codes cut from the bit buffer after one refill: 56 bits hold four
        // codes of at most 14 bits.
        CODES_PER_REFILL = 4,
        // The first string of a refill starts before DECODE_LIMIT, the last
        // before DECODE_LIMIT + 3 * LONGEST_STRING, and a copy may pass its
        // string's end by COPY_STEP - 1 bytes.
        DECODE_LIMIT = LITERALS + HISTORY + WINDOW_CHUNK,
        WINDOW_SIZE = DECODE_LIMIT + CODES_PER_REFILL * LONGEST_STRING + COPY_STEP - 1,
        // A span is a string's window offset in its low PLACE_BITS bits and
        // its length above them (at most LONGEST_STRING, 14 bits).
        PLACE_BITS = 18,
        PLACE_MASK = (1 << PLACE_BITS) - 1,
        NOT_IN_WINDOW = PLACE_MASK,
        // A link is the code of the string an entry extends in its low 16
        // bits and the byte it appends above them.
        LINK_BYTE_SHIFT = 16,
        // The memory: the table of entries, the input block, the window. The
        // fast loop reaches all three from one register, the table's start.
        TABLE_SIZE = LZW_MAX_CODES * 8,
        WINDOW_OFFSET = TABLE_SIZE + INPUT_SIZE,
        MEMORY_SIZE = WINDOW_OFFSET + WINDOW_SIZE
    };
    static_assert(WINDOW_SIZE <= NOT_IN_WINDOW, "every window offset fits a span's place");

    LzwDecoder();

    // Takes MEMORY_SIZE bytes (aligned as malloc aligns) and the open archive
    // file to read from; starts reading at the file's current position.
    void Attach(unsigned char* memory, CFile* file);
    // Forgets the memory and the file; the owner frees them.
    void Detach();

    // The next byte of the archive, for the container between entries; 0
    // once the archive has ended or failed (GetFault()).
    unsigned char ReadByte()
    {
        if (inPos == inEnd && !RefillInput())
            return 0;
        return input[inPos++];
    }

    // Before the first Decode call of an entry.
    void BeginEntry();
    // Makes up to most (at least 1) decoded bytes of the entry ready at
    // *bytes, valid until the next call; 0 once the end code was read or the
    // stream broke (GetFault()).
    unsigned long Decode(unsigned long most, const unsigned char** bytes);

    Fault GetFault() const { return fault; }
    FileError GetReadError() const { return readError; }

private:
    LzwDecoder(const LzwDecoder&);
    LzwDecoder& operator=(const LzwDecoder&);

    bool RefillInput();
    // Bits until at least need are in the bit buffer; false at the archive's end.
    bool FillBits(unsigned need);
    // After the end code: skips the padding and gives the input back the
    // whole bytes the bit buffer holds past it; false when the padding byte
    // is missing or its padding bits are not zero.
    bool EndCodeStream();
    // Decodes codes until the window reaches DECODE_LIMIT or the entry ends.
    void DecodeWindow();
    // Any one code; the fast loop of DecodeWindow leaves it the clear and
    // end codes, the first code after a clear, the code just defined, a
    // string no longer in the window, bad codes, and the codes near the end
    // of an input block. False when the entry has ended.
    bool DecodeCode(unsigned code);
    // Places code's string at out: its end from its prefix chain, back to
    // the first code on the chain that is still in the window, and that
    // code's string from there.
    void WriteFromChain(unsigned code, unsigned length);
    // The entry for the previous string followed by the first byte at out.
    void AddEntry();
    // Keeps the last HISTORY bytes before handed, and the bytes not yet
    // handed out, and moves them to the window's start; a string that
    // leaves the window keeps its last byte in its link.
    void MoveWindow();
    void Fail(Fault what)
    {
        if (fault == FAULT_NONE)
            fault = what;
    }

    // Per archive.
    CFile* file;
    // LZW_MAX_CODES, indexed by code. A code below nextCode has the span of
    // one copy of its string in the window, NOT_IN_WINDOW once that has left
    // it: the copy that defined it, or the one the general path last wrote.
    // The fast loop leaves a span where it is: a store a code less, and its
    // source mostly out of reach of the copies just stored, which a load
    // would otherwise wait for (6 to 11% less decoding time). 0-255 span
    // their byte in the literal table or a later copy; 256 and 257 are
    // always NOT_IN_WINDOW. Codes from 258 up have a link: the code of the
    // string they extend, and, once their span has left the window, their
    // last byte (a string in the window has it there).
    struct Entry {
        uint32_t span;
        uint32_t link;
    };
    Entry* entries;
    unsigned char* input;       // INPUT_SIZE bytes, the block of the archive being read
    int inPos;                  // next byte, 0 to inEnd
    int inEnd;                  // bytes the last read delivered
    // WINDOW_SIZE bytes: the byte values 0-255, then decoded output from
    // LITERALS to out, of which the bytes from handed on are not handed out
    // yet, then slack that copies may overwrite.
    unsigned char* window;
    Fault fault;                // sticky until another archive is attached
    FileError readError;        // the system's reason for FAULT_READ

    // Per entry.
    uint64_t bits;              // unread stream bits, from the top; below count only stream bits or zeros
    unsigned count;             // bits valid in bits, 0-63
    unsigned nextCode;          // 258-8192
    unsigned codeWidth;         // 9-13, 14 once the dictionary is full; nextCode <= 1 << codeWidth
    unsigned prevCode;          // LZW_NO_CODE right after a clear
    uint32_t prevPlace;         // window offset where the previous string was written
    uint32_t out;               // window offset of the next decoded byte; below DECODE_LIMIT + 3 * LONGEST_STRING
    uint32_t handed;            // window offset of the first byte not handed out; LITERALS to out
    bool ended;                 // the end code was read, or the stream broke
};
