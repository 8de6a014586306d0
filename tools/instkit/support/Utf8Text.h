// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing
// past U+10FFFF; text in another encoding (Latin-1, a code page) fails.
#pragma once

#include <string>

// The offset of the first byte that does not belong to well-formed UTF-8,
// or std::string::npos when the whole text is.
size_t FirstNonUtf8Byte(const std::string& text);
