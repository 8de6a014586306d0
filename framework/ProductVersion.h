// Versions of the product as the installer compares them: four numbers of
// 0 to 65535, most significant first, as a version resource holds them and
// as the product key's "Version" value writes them ("3.2.1.0").
#pragma once

#include <stddef.h>

struct ProductVersion {
    unsigned short part[4];
};

// "3.2.1.0", or fewer numbers ("3.2" is 3.2.0.0): digits and dots alone,
// each number 0 to 65535. False for anything else; version is then left
// untouched.
bool ParseProductVersion(const char* text, ProductVersion& version);

enum { PRODUCT_VERSION_TEXT_SIZE = 24 };
// "3.2.1.0", all four numbers.
void FormatProductVersion(const ProductVersion& version, char (&text)[PRODUCT_VERSION_TEXT_SIZE]);

// Negative, zero or positive as a is older than, the same as or newer than b.
int CompareProductVersions(const ProductVersion& a, const ProductVersion& b);

// The product version of a version resource's bytes (VS_VERSIONINFO, as
// FindResource gives them): false when they are too short, or do not hold
// the fixed part where its signature says it is; version is then left
// untouched.
bool ReadVersionResourceVersion(const unsigned char* data, size_t size, ProductVersion& version);
