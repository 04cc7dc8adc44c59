/*
 * Checks that crash::TextBuffer writes hex and decimal numbers with padding and sign and appends
 * text. It also checks that the buffer stops writing at its end and then reports cut(), including
 * at the extremes of the int64 range.
 */
#include "textbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(TextBuffer, FormatsAndCutsAtTheBufferEnd)
{
    char buffer[64];
    crash::TextBuffer text(buffer, sizeof buffer);
    // Width is a minimum digit count. 0xAB pads to "000000AB", while 0x7F0011223344 already has
    // twelve digits and is written whole. The false argument gives lowercase digits.
    text.hex(0xAB, 8).character(' ').hex(0x7F0011223344, 8).character(' ').hex(0xabc, 0, false);
    // decimal(7, 2) pads to "07", and decimal(0) still writes one digit.
    text.character(' ').decimal(-42).character(' ').decimal(7, 2).character(' ').decimal(0);
    // A null text appends nothing, as the expected string shows.
    text.text(nullptr);
    EXPECT_STREQ(text.data(), "000000AB 7F0011223344 abc -42 07 0");
    EXPECT_FALSE(text.cut());

    char small[8];
    crash::TextBuffer cut(small, sizeof small);
    // Eight bytes hold seven characters plus the terminator, so only "Module " fits and the hex
    // after it adds nothing.
    cut.text("Module List:\r\n").hex(0x1234, 8);
    EXPECT_STREQ(cut.data(), "Module ");
    EXPECT_TRUE(cut.cut());
}

// The most negative value has no positive counterpart of the same type: its magnitude is taken
// unsigned, and padding goes between the sign and the digits.
TEST(TextBuffer, DecimalsAtTheEndsOfTheRange)
{
    const struct
    {
        std::int64_t value;
        int width;
        const char *expected;
    } cases[] = {
        {std::numeric_limits<std::int64_t>::min(), 0, "-9223372036854775808"},
        {std::numeric_limits<std::int64_t>::min() + 1, 0, "-9223372036854775807"},
        {std::numeric_limits<std::int64_t>::max(), 0, "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), 21, "-009223372036854775808"},
        {-7, 3, "-007"},
    };
    // Width counts digits only. The width-21 case gives the sign, two zeros and the 19 digits of
    // the magnitude, 22 characters that fit the 32-byte buffer.
    for (const auto &c : cases) {
        char buffer[32];
        crash::TextBuffer text(buffer, sizeof buffer);
        text.decimal(c.value, c.width);
        EXPECT_STREQ(text.data(), c.expected) << c.value << " width " << c.width;
        EXPECT_FALSE(text.cut());
    }
}

} // namespace
