// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <version>

#if defined(__cpp_lib_to_chars)
#include <charconv>
#endif

namespace dovavu {

namespace portable {
namespace {

// A real's decimal digits: digits × 10^(exponent - count + 1), digits having count digits.
struct Decimal {
    std::uint64_t digits = 0;
    int count = 0;
    int exponent = 0;  // of the first digit
};

template <typename Real>
Real parse(const char* text) {
    if constexpr (sizeof(Real) == sizeof(float)) {
        return std::strtof(text, nullptr);
    } else {
        return std::strtod(text, nullptr);
    }
}

template <typename Real>
bool readsBack(const Decimal& d, Real v) {
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(d.digits),
                  d.exponent - d.count + 1);
    return parse<Real>(text) == v;
}

// v (finite, above 0) to count significant digits, correctly rounded.
Decimal rounded(double v, int count) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", count - 1, v);
    Decimal d;
    d.count = count;
    const char* c = text;
    for (; *c != 'e'; ++c) {
        if (*c != '.') {
            d.digits = d.digits * 10 + static_cast<std::uint64_t>(*c - '0');
        }
    }
    d.exponent = std::atoi(c + 1);
    return d;
}

// The next decimal of as many digits above (up) or below d.
Decimal neighbour(Decimal d, bool up) {
    std::uint64_t top = 1;
    for (int i = 0; i < d.count; ++i) {
        top *= 10;
    }
    if (up) {
        if (++d.digits == top) {
            d.digits = top / 10;
            ++d.exponent;
        }
    } else if (--d.digits < top / 10) {
        d.digits = top - 1;
        --d.exponent;
    }
    return d;
}

// A decimal of count digits that reads back as v (finite, above 0), the nearest such, if any.
template <typename Real>
std::optional<Decimal> readingBack(Real v, int count) {
    const Decimal d = rounded(v, count);
    if (readsBack(d, v)) {
        return d;
    }
    // The nearest decimal of this length may miss where the gap to v's next lower value is half
    // the gap to its next higher (a power of two): its neighbour on v's other side may still
    // read back. No other can.
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(d.digits),
                  d.exponent - d.count + 1);
    const Decimal other = neighbour(d, parse<Real>(text) < v);
    if (readsBack(other, v)) {
        return other;
    }
    return std::nullopt;
}

// The fewest digits that read back as v (finite, above 0), the nearest such on a choice. Where
// some decimal of n digits reads back, so does one of n + 1 (the same followed by a 0): the
// length is found by halving.
template <typename Real>
Decimal shortest(Real v) {
    int low = 1;                                        // below it none reads back
    int high = sizeof(Real) == sizeof(float) ? 9 : 17;  // one of it does
    std::optional<Decimal> found = readingBack(v, high);
    while (low < high) {
        const int middle = (low + high) / 2;
        if (const std::optional<Decimal> d = readingBack(v, middle)) {
            high = middle;
            found = d;
        } else {
            low = middle + 1;
        }
    }
    return *found;
}

template <typename Real>
char* write(char* p, Real v) {
    if (std::isnan(v)) {
        std::memcpy(p, "nan", 3);
        return p + 3;
    }
    if (std::signbit(v)) {
        *p++ = '-';
        v = -v;
    }
    if (std::isinf(v)) {
        std::memcpy(p, "inf", 3);
        return p + 3;
    }
    if (v == 0) {
        *p = '0';
        return p + 1;
    }
    const Decimal d = shortest(v);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(d.digits));
    const int e = d.exponent;
    const int n = d.count;
    // Scientific: d[.ddd]e±XX, at least two digits of exponent.
    const int exponentDigits = std::abs(e) >= 100 ? 3 : 2;
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    // Fixed: a whole number longer than its digits is written exactly (of the shortest forms,
    // the nearest to v), as its exact value has as many digits.
    std::string whole;
    int fixedLength = 0;
    if (e >= n - 1) {
        char exact[48];
        std::snprintf(exact, sizeof exact, "%.0f", static_cast<double>(v));
        whole = exact;
        fixedLength = static_cast<int>(whole.size());
    } else if (e >= 0) {
        fixedLength = n + 1;
    } else {
        fixedLength = 1 - e + n;
    }
    if (fixedLength <= scientificLength) {
        if (e >= n - 1) {
            std::memcpy(p, whole.data(), whole.size());
            return p + whole.size();
        }
        if (e >= 0) {
            std::memcpy(p, digits, static_cast<std::size_t>(e + 1));
            p += e + 1;
            *p++ = '.';
            std::memcpy(p, digits + e + 1, static_cast<std::size_t>(n - e - 1));
            return p + (n - e - 1);
        }
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > e; --i) {
            *p++ = '0';
        }
        std::memcpy(p, digits, static_cast<std::size_t>(n));
        return p + n;
    }
    *p++ = digits[0];
    if (n > 1) {
        *p++ = '.';
        std::memcpy(p, digits + 1, static_cast<std::size_t>(n - 1));
        p += n - 1;
    }
    return p + std::snprintf(p, 8, "e%c%0*d", e < 0 ? '-' : '+', exponentDigits, std::abs(e));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

char* writeReal(char* p, double v) {
    return write(p, v);
}
char* writeReal(char* p, float v) {
    return write(p, v);
}

std::optional<double> readReal(std::string_view text) {
    // Only what std::from_chars takes as a finite number: no space, no '+', no hexadecimal.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    std::size_t mantissa = 0;
    bool nonZero = false;
    for (; i < text.size() && isDigit(text[i]); ++i, ++mantissa) {
        nonZero = nonZero || text[i] != '0';
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++mantissa) {
            nonZero = nonZero || text[i] != '0';
        }
    }
    if (mantissa == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            for (i = j; i < text.size() && isDigit(text[i]);) {
                ++i;
            }
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    const std::string copy(text);
    const double value = std::strtod(copy.c_str(), nullptr);
    // Too big, or too small to be told from 0: out of range, as for std::from_chars.
    if (!std::isfinite(value) || (value == 0 && nonZero)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace portable

#if defined(__cpp_lib_to_chars)

char* writeReal(char* p, double v) {
    return std::to_chars(p, p + kRealRoom, v).ptr;
}
char* writeReal(char* p, float v) {
    return std::to_chars(p, p + kRealRoom, v).ptr;
}

std::optional<double> readReal(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

#else

char* writeReal(char* p, double v) {
    return portable::writeReal(p, v);
}
char* writeReal(char* p, float v) {
    return portable::writeReal(p, v);
}
std::optional<double> readReal(std::string_view text) {
    return portable::readReal(text);
}

#endif

}  // namespace dovavu
