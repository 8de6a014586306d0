// The floor of extraction: creates and writes the files of an archive as
// `instkit extract` does (the same file calls, the same chunk size), with
// bytes that need no decoding. Nothing else runs in the process, so its
// time is what the system takes to make those files.
//
//     write_floor LIST FOLDER
//
// LIST holds one line per file: its size, a tab and its name.
#include "File.h"
#include "PayloadArchiveReader.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: write_floor LIST FOLDER\n");
        return 2;
    }
    FILE* list = fopen(argv[1], "r");
    if (!list) {
        fprintf(stderr, "Couldn't open the file '%s'\n", argv[1]);
        return 2;
    }
    enum { CHUNK = PayloadArchiveReader::CHUNK_CAPACITY };
    static unsigned char chunk[CHUNK];
    for (size_t i = 0; i < sizeof chunk; ++i)
        chunk[i] = (unsigned char)(i * 131 + (i >> 9));
    char line[400], path[4400];
    while (fgets(line, sizeof line, list)) {
        char* name = strchr(line, '\t');
        if (!name)
            continue;
        name[strcspn(name, "\n")] = 0;
        unsigned long size = strtoul(line, 0, 10);
        snprintf(path, sizeof path, "%s/%s", argv[2], name + 1);
        CFile out;
        FileError error = out.CreateAlways(path);
        for (unsigned long left = size; !error;) {
            unsigned long n = left < CHUNK ? left : CHUNK;
            error = out.Write(chunk, n);
            left -= n;
            if (n < CHUNK)
                break;
        }
        if (!error)
            error = out.Close();
        if (error) {
            fprintf(stderr, "Couldn't write the file '%s': %s\n", path, SystemErrorText(error).GetString());
            return 1;
        }
    }
    fclose(list);
    return 0;
}
