#include "recorder/modText.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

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
// lowering of both texts does.
TEST(EqualsNoCase, AgreesWithTheSystemsLowering) {
    auto lowered = [](std::string s) {
        if (!s.empty()) CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
        return s;
    };
    int checked = 0;
    for (int x = 1; x < 256; ++x) {
        for (int y = 1; y < 256; ++y) {
            for (const char* frame : {"%", "Name %.wav"}) {
                std::string a(frame), b(frame);
                const size_t at = a.find('%');
                a[at] = static_cast<char>(x);
                b[at] = static_cast<char>(y);
                ASSERT_EQ(EqualsNoCase(a, b), lowered(a) == lowered(b)) << x << " " << y;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 255 * 255 * 2);
}

}  // namespace
