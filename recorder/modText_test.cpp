#include "recorder/modText.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <utility>

namespace {

using vlpc::EqualsNoCase;

TEST(EqualsNoCase, Cases) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"B00001.wav", "b00001.WAV", true},
        {"B00001.wav", "B00002.wav", false},
        {"B00001.wav", "B00001.wa", false},
        {"abc", "abcd", false},
        {"[x]_@^`{|}~", "[X]_@^`{|}~", true},
        {"@", "`", false},  // one apart from 'A' and 'a' in the table: no letters
        {"[", "{", false},
        {"\xC4rger.wav", "\xE4RGER.WAV", true},  // Ärger / äRGER
        {"M\xFC" "ller", "M\xDC" "LLER", true},   // Müller / MÜLLER
        {"M\xFC" "ller", "Muller", false},
        {"Stra\xDF" "e", "STRASSE", false},  // lowering keeps the length
    };
    for (const Case& c : cases) EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// Every pair of bytes, alone and inside a name, compares as the system's
// lowering of both texts does; the different bytes that compare equal are
// the capital and small letters of Windows-1252, and nothing else.
TEST(EqualsNoCase, AgreesWithTheSystemsLowering) {
    auto lowered = [](std::string s) {
        if (!s.empty()) CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
        return s;
    };
    using Pairs = std::set<std::pair<int, int>>;
    Pairs letters;  // (capital, small)
    for (int c = 'A'; c <= 'Z'; ++c) letters.insert({c, c + 0x20});
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) letters.insert({c, c + 0x20});  // not the signs for times and divided by
    letters.insert({{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}});  // S, OE, Z with caron, Y with diaeresis
    for (const char* frame : {"%", "Name %.wav"}) {
        Pairs equal;
        for (int x = 1; x < 256; ++x) {
            for (int y = 1; y < 256; ++y) {
                std::string a(frame), b(frame);
                const size_t at = a.find('%');
                a[at] = static_cast<char>(x);
                b[at] = static_cast<char>(y);
                const bool same = EqualsNoCase(a, b);
                ASSERT_EQ(same, lowered(a) == lowered(b)) << x << " " << y << " in " << frame;
                if (same && x < y) equal.insert({x, y});
            }
        }
        EXPECT_EQ(equal, letters) << frame;
    }
}

}  // namespace
