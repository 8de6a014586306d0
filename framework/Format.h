// printf-style formatting that needs no C runtime, for the installer and
// the host alike. It covers what the texts and the code use: %s %c %d %i
// %u %x %X %p %%, the flags '-' and '0', a width and a precision (each a
// number or '*'), and the length modifiers 'h', 'l' and 'z'. There is no
// floating point; any other conversion is copied as it stands.
#pragma once

#include <stdarg.h>

// Writes at most size - 1 characters and a terminating zero into buffer
// (nothing when size is 0) and returns the length of the whole text, as
// C99's vsnprintf does, so that a caller can measure first.
int FormatText(char* buffer, int size, const char* format, va_list args);
