#include "LzwDictionary.h"
#include "LzwFormat.h"

#include <gtest/gtest.h>

#include <random>
#include <string.h>
#include <set>
#include <string>
#include <vector>

namespace {

using Match = LzwDictionary::Match;

// Text of a few words with noise between them: strings of every length,
// and many that share their last byte with others.
std::vector<unsigned char> Sample()
{
    std::mt19937 random(11);
    const char* words[] = {"relay ", "queue ", "mail", "box ", "<td>", "</td>", "proxy"};
    std::vector<unsigned char> bytes;
    while (bytes.size() < 30000) {
        const char* w = words[random() % 7];
        bytes.insert(bytes.end(), w, w + strlen(w));
        if (random() % 3 == 0)
            bytes.push_back((unsigned char)random());
    }
    return bytes;
}

}

TEST(LzwDictionary, TheTestOfTheEarlierStringNeverMissesOneThatIsThere)
{
    std::vector<unsigned char> data = Sample();
    size_t n = data.size();
    LzwDictionary dictionary;
    std::set<std::string> defined;
    unsigned next = LZW_FIRST_CODE;
    for (size_t pos = 0; pos < n;) {
        Match match = LzwDictionary::Literal(data[pos]);
        dictionary.Walk<true>(match, &data[pos], n - pos);
        if (pos + match.length < n) {
            uint32_t key = match.code << 8 | data[pos + match.length];
            dictionary.SetKey(next, key);
            dictionary.Define(match, key, next++);
            defined.emplace((const char*)&data[pos], match.length + 1);
        }
        pos += match.length;
    }
    ASSERT_LT(next, (unsigned)LZW_CLEAR_AT) << "the sample must fit one dictionary";

    size_t there = 0, absent = 0, absentPassed = 0;
    for (size_t pos = 1; pos < n; ++pos) {
        Match match = LzwDictionary::Literal(data[pos]);
        bool may = dictionary.WalkAndTestEarlier<true>(match, &data[pos], n - pos);
        ASSERT_TRUE(defined.count(std::string((const char*)&data[pos], match.length)) || match.length == 1);
        if (pos + match.length >= n) {
            EXPECT_FALSE(may) << "a walk that ran to the end at " << pos;
            continue;
        }
        // From the byte before the match to the byte that ended its walk.
        std::string earlier((const char*)&data[pos - 1], match.length + 2);
        if (defined.count(earlier)) {
            ++there;
            EXPECT_TRUE(may) << "missed the string of " << earlier.size() << " bytes at " << pos - 1;
        } else {
            ++absent;
            absentPassed += may;
        }
    }
    EXPECT_GT(there, 1000u);
    // A string not there passes only where another of its last byte shares its probe.
    EXPECT_LT(absentPassed * 20, absent) << absentPassed << " of " << absent << " absent strings passed";
}
