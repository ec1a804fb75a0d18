// SPDX-License-Identifier: GPL-3.0-or-later
// The portable real conversions, used where the standard library has none (the browser's build),
// against the standard library's own: the same bytes written, the same numbers read.
#include "replay/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace dovavu {
namespace {

// The expected text: to_chars without a format or precision writes the shortest digits that read
// back to the same value. It adds no terminating null, so the string is built up to the returned
// end.
template <typename Real>
std::string standard(Real v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The buffer has exactly kRealRoom bytes, so the long texts among the test values also try whether
// that room is enough.
template <typename Real>
std::string portableText(Real v) {
    char buf[kRealRoom];
    return std::string(buf, portable::writeReal(buf, v));
}

// Same as portableText but through the unqualified writeReal, so the tests hold that one to the
// standard text too.
template <typename Real>
std::string chosen(Real v) {
    char buf[kRealRoom];
    return std::string(buf, writeReal(buf, v));
}

// Values where the layout or the digits are hard to get right: the switch between fixed and
// scientific, powers of two and ten, the ends of the range, halves and thirds.
std::vector<double> awkwardDoubles() {
    // Both zeros are listed because the sign shows in the text. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold; it rounds to the entry before it.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.1,
                                  0.2,
                                  0.3,
                                  1.0 / 3,
                                  2.0 / 3,
                                  123456.789,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  2.2250738585072009e-308,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::epsilon(),
                                  9007199254740992.0,
                                  9007199254740993.0,
                                  123456789012345680000.0,
                                  1e21,
                                  1e22,
                                  1e23,
                                  9.999999999999999e22,
                                  1.7976931348623157e308,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    for (int e = -30; e <= 30; ++e) {
        const double ten = std::pow(10.0, e);
        // The neighbours on either side of a power of ten need far more digits than the power
        // itself: just below 1000 lies 999.9999999999999. The 1e300 only gives the direction
        // upward.
        for (const double v : {ten, std::nextafter(ten, 0.0), std::nextafter(ten, 1e300), 1.5 * ten,
                               9.5 * ten, 12345.0 * ten}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    // From the smallest subnormal, 2^-1074, to the largest power of two a double holds. Three
    // times the last one overflows, so the loop ends on infinity.
    for (int e = -1074; e <= 1023; ++e) {
        values.push_back(std::ldexp(1.0, e));
        values.push_back(std::ldexp(3.0, e));
    }
    for (int i = -3000; i <= 3000; ++i) {
        values.push_back(i);
        values.push_back(i + 0.5);
        values.push_back(i / 8.0);
        values.push_back(i / 10.0);
        values.push_back(i * 1e15);
    }
    return values;
}

TEST(PortableReals, DoublesWriteAsTheStandardLibraryWrites) {
    std::vector<double> values = awkwardDoubles();
    // The fixed seed gives the same bit patterns in each run, so a failure can be repeated.
    std::mt19937_64 random(20261225);
    for (int i = 0; i < 60000; ++i) {
        // Random bits reach all exponents alike, subnormals included. NaN patterns are dropped, so
        // this test says nothing about how a NaN is written.
        const double v = std::bit_cast<double>(random());
        if (!std::isnan(v)) {
            values.push_back(v);
        }
    }
    // Only about 15 of the 2048 exponent patterns cover sizes from 1 to 20000, so random bits
    // rarely land there; these values fill that range.
    std::uniform_real_distribution<double> twips(-20000, 20000);
    for (int i = 0; i < 30000; ++i) {
        values.push_back(twips(random));
    }
    for (const double v : values) {
        // Compares text, not value, so -0 and 0 count as different. The failure message gives the
        // bits, since the written form is the thing in doubt.
        ASSERT_EQ(portableText(v), standard(v)) << std::bit_cast<std::uint64_t>(v);
        ASSERT_EQ(chosen(v), standard(v));
    }
}

TEST(PortableReals, FloatsWriteAsTheStandardLibraryWrites) {
    std::vector<float> values;
    for (const double v : awkwardDoubles()) {
        // Tiny doubles such as 5e-324 become zero here, so the loop below adds the powers of two
        // at a float's own limits, from 2^-149 to 2^127.
        values.push_back(static_cast<float>(v));
    }
    for (int e = -149; e <= 127; ++e) {
        values.push_back(std::ldexp(1.0F, e));
    }
    values.push_back(std::numeric_limits<float>::max());
    values.push_back(std::numeric_limits<float>::denorm_min());
    std::mt19937 random(1225);
    for (int i = 0; i < 60000; ++i) {
        // The generator's result type may be wider than 32 bits, and bit_cast needs equal sizes,
        // hence the cast first.
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!std::isnan(v)) {
            values.push_back(v);
        }
    }
    std::uniform_real_distribution<float> angles(-360, 360);
    for (int i = 0; i < 30000; ++i) {
        values.push_back(angles(random));
    }
    for (const float v : values) {
        // The value must stay a float all the way: 0.1F is written as 0.1, but widened to double
        // it would come out as 0.10000000149011612.
        ASSERT_EQ(portableText(v), standard(v)) << std::bit_cast<std::uint32_t>(v);
        ASSERT_EQ(chosen(v), standard(v));
    }
}

// Every written double reads back to itself, both ways.
TEST(PortableReals, WrittenDoublesReadBack) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 30000; ++i) {
        const double v = std::bit_cast<double>(random());
        // Leaves out infinities as well as NaN; a NaN would fail the comparison even if read
        // correctly, as it never equals itself.
        if (!std::isfinite(v)) {
            continue;
        }
        const std::string text = portableText(v);
        // A refused text counts as a failure too, since an empty result does not equal v.
        ASSERT_EQ(portable::readReal(text), v) << text;
        ASSERT_EQ(readReal(text), v) << text;
    }
}

// What a frame line's numbers may be: both readers take and refuse the same texts.
TEST(PortableReals, ReadsWhatTheStandardLibraryReads) {
    // Covers missing digits around the point or exponent, values too large or too small for a
    // double, signs, spaces, trailing characters, words, hexadecimal and a digit outside ASCII.
    const std::vector<std::string> texts = {"0",
                                            "-0",
                                            "12",
                                            "-12.5",
                                            "0.25",
                                            ".5",
                                            "5.",
                                            "-.5",
                                            "1e3",
                                            "1E3",
                                            "1e+3",
                                            "1e-3",
                                            "1.5e300",
                                            "1e400",
                                            "-1e400",
                                            "1e-400",
                                            "5e-324",
                                            "2e-324",
                                            "1e-320",
                                            "00012",
                                            "1e",
                                            "1e+",
                                            "e5",
                                            ".",
                                            "-",
                                            "",
                                            "+1",
                                            " 1",
                                            "1 ",
                                            "1x",
                                            "0x10",
                                            "inf",
                                            "nan",
                                            "-inf",
                                            "infinity",
                                            "1..2",
                                            "1.2.3",
                                            "--1",
                                            "1e5.5",
                                            "١",
                                            "123456789012345678901234567890",
                                            "0.000000000000000000000000000000000001"};
    for (const std::string& text : texts) {
        // Two refusals count as equal. Two NaN results would not, so "nan" passes only if both
        // readers refuse it.
        EXPECT_EQ(portable::readReal(text), readReal(text)) << '"' << text << '"';
    }
    // The loop shows only that the readers agree, not what they answer. These three pin the
    // answers down: a plain number is read, an overflowing one is refused rather than turned into
    // infinity, and so is a leading plus.
    EXPECT_EQ(portable::readReal("-12.5"), -12.5);
    EXPECT_FALSE(portable::readReal("1e400"));
    EXPECT_FALSE(portable::readReal("+1"));
}

}  // namespace
}  // namespace dovavu
