// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "content/level_design.h"
#include "level/level.h"
#include "replay/script.h"
#include "replay/trace.h"
#include "tests/engine/fakes.h"

namespace dovavu::test {
namespace {

using Kind = ScriptEvent::Kind;

// The error a script is refused with, or nothing when it is accepted.
std::optional<ScriptError> refusal(std::string_view text) {
    // Only a ScriptError counts as a refusal. Any other exception leaves this function and fails
    // the calling test, so a crash of another sort is not mistaken for a refused line.
    try {
        parseScript(text);
    } catch (const ScriptError& e) {
        // Returned by value, so the caller can still ask for what() and lineNumber() after the
        // handler has ended.
        return e;
    }
    return std::nullopt;
}

// One accepted script line with the event it must give. The line number has no field here because
// each case is a script of one line, so it is 1 throughout.
struct GoodLine {
    std::string text;
    std::int64_t ms;
    Kind kind;
    // The key code for down and up, the character's code for press, and 0 for the verbs that carry
    // neither.
    int value;
};

TEST(ScriptReader, ReadsEveryKindOfLine) {
    // Times are plain decimal, so "007" is 7 and not octal. The largest one accepted is
    // kMaxScriptMs itself, 10^18. Tabs, runs of blanks and a trailing "\r" separate or end fields
    // without becoming part of them.
    const std::vector<GoodLine> cases = {
        {"0 down 37", 0, Kind::Down, 37},
        {"15 up 39", 15, Kind::Up, 39},
        {"7 down 65", 7, Kind::Down, 65},  // other codes are delivered and ignored by the level
        {"20 press v", 20, Kind::Press, 'v'},
        {"20 press V", 20, Kind::Press, 'V'},
        {"20 press #", 20, Kind::Press, '#'},
        {"20 press !", 20, Kind::Press, '!'},
        {"20 press ~", 20, Kind::Press, '~'},
        {"30 click next", 30, Kind::ClickNext, 0},
        {"30 click kill", 30, Kind::ClickKill, 0},
        {"30 click controls", 30, Kind::ClickControls, 0},
        {"40 quit", 40, Kind::Quit, 0},
        {"  50\tpress \t x  ", 50, Kind::Press, 'x'},
        {"60 quit\r", 60, Kind::Quit, 0},
        {"007 quit", 7, Kind::Quit, 0},
        {"1000000000000000000 quit", kMaxScriptMs, Kind::Quit, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto events = parseScript(c.text);
        // An assertion, not an expectation: events[0] below must not be read from an empty vector.
        ASSERT_EQ(events.size(), 1U);
        // The fields not named here keep their defaults, so the comparison is made against an
        // event with nothing else set.
        EXPECT_EQ(events[0], (ScriptEvent{c.ms, c.kind, c.value, 1}));
    }
}

TEST(ScriptReader, SkipsBlankAndCommentLinesButCountsThem) {
    // Seven lines give three events: 1 is a comment, 2 is empty, 3 is the down, 4 is an indented
    // comment, 5 holds only blanks, 6 is the press ended by "\r\n", and 7 is the quit without a
    // line end.
    const auto events = parseScript("# start\n\n10 down 39\n   # held\n \t\n10 press v\r\n20 quit");
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0], (ScriptEvent{10, Kind::Down, 39, 3}));
    EXPECT_EQ(events[1], (ScriptEvent{10, Kind::Press, 'v', 6}));  // same time: file order kept
    EXPECT_EQ(events[2], (ScriptEvent{20, Kind::Quit, 0, 7}));
    EXPECT_TRUE(parseScript("").empty());
    EXPECT_TRUE(parseScript("\n# nothing\n").empty());
}

struct BadScript {
    std::string text;
    int line;
    // Differs from text when the script has several lines, or when a byte is escaped: the byte
    // 0x7f must appear as the four characters \x7f.
    std::string shown;  // the line as the message must show it
};

TEST(ScriptReader, RejectsBadLinesNamingNumberAndLine) {
    // Several cases sit right at a rule's edge: 10^18 + 1 is one past the largest time, twenty
    // nines do not even fit an int64, "late 11" at time 10 is one past its event, and "10 quit #
    // bye" shows that a comment cannot follow an event on the same line.
    const std::vector<BadScript> cases = {
        {"abc down 37", 1, "abc down 37"},
        {"-5 down 37", 1, "-5 down 37"},
        {"+5 quit", 1, "+5 quit"},
        {"1.5 quit", 1, "1.5 quit"},
        {"99999999999999999999 quit", 1, "99999999999999999999 quit"},
        {"1000000000000000001 quit", 1, "1000000000000000001 quit"},
        {"10", 1, "10"},
        {"10 jump", 1, "10 jump"},
        {"10 Down 37", 1, "10 Down 37"},
        {"10 down", 1, "10 down"},
        {"10 down 37 38", 1, "10 down 37 38"},
        {"10 up x", 1, "10 up x"},
        {"10 down -1", 1, "10 down -1"},
        {"10 down 3.7", 1, "10 down 3.7"},
        {"10 press", 1, "10 press"},
        {"10 press vv", 1, "10 press vv"},
        {"10 press v x", 1, "10 press v x"},
        {"10 press \xc3\xa9", 1, "10 press \xc3\xa9"},
        {"10 press \x7f", 1, "10 press \\x7f"},
        {"10 click", 1, "10 click"},
        {"10 click start", 1, "10 click start"},
        {"10 click Next", 1, "10 click Next"},
        {"10 click next now", 1, "10 click next now"},
        {"10 quit now", 1, "10 quit now"},
        {"10 quit # bye", 1, "10 quit # bye"},
        {"10 frame", 1, "10 frame"},
        {"10 frame 0", 1, "10 frame 0"},
        {"10 frame 0 100 5", 1, "10 frame 0 100 5"},
        {"10 frame top 100", 1, "10 frame top 100"},
        {"10 frame 0 inf", 1, "10 frame 0 inf"},
        {"10 frame 0 nan", 1, "10 frame 0 nan"},
        {"10 frame 0 1e999", 1, "10 frame 0 1e999"},
        {"10 frame +5 100", 1, "10 frame +5 100"},
        {"10 late", 1, "10 late"},
        {"10 late 11", 1, "10 late 11"},  // the last run on time cannot come after the late one
        {"10 late -1", 1, "10 late -1"},
        {"10 late 5 6", 1, "10 late 5 6"},
        {"# comment\n\n10 down 37\n5 hop", 4, "5 hop"},
        {"20 quit\r\n10 quit\r\n", 2, "10 quit"},  // the times never decrease
        {"5 down 37\n5 up 37\n4 up 37", 3, "4 up 37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ScriptError> e = refusal(c.text);
        // Recorded by hand and skipped, so that e is not dereferenced when empty and the remaining
        // cases still run.
        if (!e) {
            ADD_FAILURE() << "accepted";
            continue;
        }
        const std::string message = e->what();
        EXPECT_EQ(e->lineNumber(), c.line);
        EXPECT_NE(message.find("line " + std::to_string(c.line) + ":"), std::string::npos)
            << message;
        // With both quotes in the search the message must show exactly this line: "10" in quotes
        // is not found in a message that quotes "10 jump".
        EXPECT_NE(message.find("\"" + c.shown + "\""), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// A script served in pieces of a given size, as a pipe may deliver it.
ScriptReader::Source pieces(const std::string& text, std::size_t size) {
    // The lambda owns a copy of the text, so callers may pass a temporary string. It is mutable
    // because the position moves on with each call, which means one source serves the text once.
    return [text, size, at = std::size_t{0}](char* into, std::size_t room) mutable {
        // The position never passes the text's end, so the subtraction cannot wrap. Once all is
        // served n is 0, which tells the reader that the input has ended.
        const std::size_t n = std::min({size, room, text.size() - at});
        std::memcpy(into, text.data() + at, n);
        at += n;
        return n;
    };
}

// Drains the reader until next() gives nothing. A ScriptError from a bad line passes through to
// the test.
std::vector<ScriptEvent> readAll(ScriptReader& reader) {
    std::vector<ScriptEvent> events;
    while (auto event = reader.next()) {
        events.push_back(*event);
    }
    return events;
}

// Lines that run over the end of the reader's chunk, or arrive a byte at a time, read the same.
TEST(ScriptReader, LinesSplitAcrossReadsReadTheSame) {
    std::string text;
    std::int64_t ms = 0;
    // Each round adds an event line and a comment line. Line ends alternate between "\r\n" and
    // "\n", and the comments grow and shrink with ms % 97, so the line breaks fall at ever
    // different offsets in the reader's chunks.
    while (text.size() < 200 * 1024) {
        text += std::to_string(ms) + (ms % 20 == 0 ? " down 39\r\n" : " press v\n");
        text += "# " + std::string(static_cast<std::size_t>(ms % 97), '-') + "\n";
        ms += 10;
    }
    text += std::to_string(ms) + " quit";  // the last line has no line end
    const auto whole = parseScript(text);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(ms / 10 + 1));
    EXPECT_EQ(whole.back(), (ScriptEvent{ms, Kind::Quit, 0, 2 * (ms / 10) + 1}));
    // One byte at a time splits every line and every "\r\n" pair. 7 and 4099 are odd, so the
    // breaks drift against any buffer whose size is a power of two.
    for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{4099}}) {
        SCOPED_TRACE(size);
        ScriptReader reader(pieces(text, size));
        EXPECT_EQ(readAll(reader), whole);
    }
}

TEST(ScriptReader, LineLengthIsLimited) {
    // "10 quit" is 7 bytes, so with this padding the line is exactly kMaxLineBytes long.
    const std::string padding(kMaxLineBytes - 7, ' ');
    // Exactly at the limit, with either line end, is still a line.
    EXPECT_EQ(parseScript("10 quit" + padding).size(), 1U);
    // The line end does not count towards the limit: here "\r" is byte kMaxLineBytes + 1 and the
    // line is still accepted.
    EXPECT_EQ(parseScript("10 quit" + padding + "\r\n20 quit").size(), 2U);
    struct Case {
        const char* name;
        std::string text;
        std::int64_t line;
        // Holds the quotes and the trailing dots too, unlike BadScript's field, because the whole
        // message is compared below.
        std::string shown;
    };
    const std::string xs(100000, 'x');
    // A long line is shown by its first 80 characters: 7 of "10 quit" and 73 spaces, or 3 of "20 "
    // and 77 x's. An escaped byte counts as one, so the 7 binary bytes leave room for 73 x's.
    // Their string is built with an explicit length because it contains a zero byte.
    const std::vector<Case> cases = {
        {"one byte over", "10 quit" + padding + " ", 1,
         "\"10 quit" + std::string(73, ' ') + "\"..."},
        {"one byte over before a \\r", "10 quit" + padding + " \r\n", 1,
         "\"10 quit" + std::string(73, ' ') + "\"..."},
        {"long after short lines", "# a\n10 down 39\n\n20 " + xs + "\n30 quit\n", 4,
         "\"20 " + std::string(77, 'x') + "\"..."},
        {"binary", std::string("1\0\xff\x1b[2J", 7) + xs, 1,
         "\"1\\x00\\xff\\x1b[2J" + std::string(73, 'x') + "\"..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ScriptError> e = refusal(c.text);
        if (!e) {
            ADD_FAILURE() << "accepted";
            continue;
        }
        EXPECT_EQ(e->lineNumber(), c.line);
        EXPECT_EQ(std::string(e->what()), "script line " + std::to_string(c.line) +
                                              ": longer than " + std::to_string(kMaxLineBytes) +
                                              " bytes: " + c.shown);
    }
    // A line that never ends is refused without waiting for its end.
    ScriptReader endless([](char* into, std::size_t size) {
        // Fills all the room offered and never returns 0, so neither a line end nor the end of
        // input ever comes. A reader that waited for either would hang here.
        std::memset(into, '7', size);
        return size;
    });
    EXPECT_THROW(endless.next(), ScriptError);
}

TEST(ScriptReader, MessagesQuoteLinesEscaped) {
    // Well-formed UTF-8 passes unchanged, while each byte of a malformed sequence is escaped by
    // itself. Control characters become \x and two hex digits, the tab included. Exactly 80
    // characters are shown whole; from 81 on the text is cut and dots follow the closing quote.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"10 quit", "\"10 quit\""},
        {"a\tb\x01\x7f", "\"a\\x09b\\x01\\x7f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82\""},
        {"\xc3", "\"\\xc3\""},                             // cut short
        {"\xc3(", "\"\\xc3(\""},                           // not followed by a continuation
        {"\xc0\xaf", "\"\\xc0\\xaf\""},                    // overlong
        {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},           // a surrogate
        {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},  // above U+10FFFF
        {"\xc2\x85", "\"\\xc2\\x85\""},                    // a C1 control
        {std::string(80, 'a'), "\"" + std::string(80, 'a') + "\""},
        {std::string(81, 'a'), "\"" + std::string(80, 'a') + "\"..."},
        {"\x01" + std::string(90, 'a'), "\"\\x01" + std::string(79, 'a') + "\"..."},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(quoteLine(text), shown);
    }
    // Characters are counted whole: eighty of them, never a piece of one.
    std::string accents;
    for (int i = 0; i < 100; ++i) {
        // Two bytes but one character, so the string is 100 characters in 200 bytes.
        accents += "\xc3\xa9";
    }
    // 80 characters are 160 bytes here. A limit counted in bytes would stop after 40 of them.
    EXPECT_EQ(quoteLine(accents), "\"" + accents.substr(0, 160) + "\"...");
}

TEST(TraceNumbers, RealsInShortestFormAndStringsEscaped) {
    // 16777217 is 2^24 + 1, which a float cannot hold, so the value is already 16777216 before it
    // is written. JSON has no infinity, hence null.
    const std::vector<std::pair<float, std::string>> floats = {
        {960.0F, "960"},
        {5402.5F, "5402.5"},
        {0.1F, "0.1"},
        {-0.9F, "-0.9"},
        {16777217.0F, "16777216"},
        {1e20F, "1e+20"},
        {-1.0F, "-1"},
        {std::numeric_limits<float>::infinity(), "null"},
    };
    for (const auto& [v, text] : floats) {
        std::string out;
        appendNumber(out, v);
        EXPECT_EQ(out, text);
    }
    std::string out;
    // This is -(2^53 + 1), which a double would round to an even neighbour: integers must not pass
    // through a floating type on their way to the text.
    appendNumber(out, std::int64_t{-9007199254740993});
    EXPECT_EQ(out, "-9007199254740993");

    out.clear();
    appendString(out, "a\"b\\c\nd\x01");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\nd\\u0001\"");
}

// Whole values take a shortcut past the float conversion: it must give the same text.
TEST(TraceNumbers, WholeRealsReadAsTheGeneralConversionDoes) {
    // The reference: std::to_chars without a precision writes the shortest text that reads back to
    // the same value. As a generic lambda it converts float, double and int64 each in its own
    // type.
    const auto general = [](auto v) {
        char buf[64];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, end);
    };
    // Goes just past 100000 on both sides, where the shortest form changes: 99999 is written in
    // full, 100000 becomes "1e+05", and 100001 is in full again. The halves are exact in a float
    // at this size, so they test values that must not take the shortcut for whole ones.
    for (int i = -100001; i <= 100001; ++i) {
        for (const float v : {static_cast<float>(i), static_cast<float>(i) + 0.5F}) {
            std::string out;
            appendNumber(out, v);
            // Asserts so that a broken shortcut stops at its first wrong value and does not print
            // hundreds of thousands of failures.
            ASSERT_EQ(out, general(v)) << v;
        }
        for (const double v : {static_cast<double>(i), i + 0.5}) {
            std::string out;
            appendNumber(out, v);
            ASSERT_EQ(out, general(v)) << v;
        }
    }
    // Integers take a shortcut too, below 10^8.
    std::vector<std::int64_t> integers = {std::numeric_limits<std::int64_t>::min(),
                                          std::numeric_limits<std::int64_t>::max()};
    // Each power of ten with its two neighbours, where the number of digits changes. Running to
    // 10^9 crosses the end of the shortcut at 10^8.
    for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
        for (const std::int64_t v : {power - 1, power, power + 1}) {
            integers.push_back(v);
            // Cannot overflow, as the values here reach only 10^9 + 1. The int64 minimum has no
            // positive counterpart and is therefore listed by itself above.
            integers.push_back(-v);
        }
    }
    for (const std::int64_t v : integers) {
        std::string out;
        appendNumber(out, v);
        EXPECT_EQ(out, general(v)) << v;
    }
    // Negative zero equals 0 but its general text is "-0", so a shortcut that only compares values
    // would drop the sign. -0.75 truncates to zero and could lose its sign in the same way.
    for (const float v : {-0.0F, 100000.0F, -100000.0F, 1e6F, 0.25F, -0.75F}) {
        std::string out;
        appendNumber(out, v);
        EXPECT_EQ(out, general(v)) << v;
    }
}

// A frame line's numbers and stretches are copied from the line before when unchanged: every line
// must still read as the writer's first would. Two levels written in turns change every number back
// and forth: walking, a swing's angles, a thrust, jumps, deaths. The lines outgrow the writer's
// buffer, whose writing out forgets the texts copied from it.
TEST(TraceFrames, EveryLineAsAFreshWriterWritesIt) {
    const auto text = [](std::FILE* file) {
        // Besides going back to the start, this is the repositioning C requires between writing a
        // stream and reading it.
        std::rewind(file);
        std::string all;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) {
            all.append(buf, n);
        }
        // Closing a tmpfile() also deletes it, so this helper can be called only once for each
        // file.
        std::fclose(file);
        return all;
    };
    test::FakePictures pictures;
    test::ScriptedRandom random;
    random.otherwise = 0.1;
    test::FakeWindowView window;
    // The two levels share the fakes but have a state each. The fakes and states are declared
    // first and so are destroyed after the levels built on them.
    LevelState states[2];
    Level one(levelDesign(1), states[0], pictures, random, window, 0);
    Level three(levelDesign(3), states[1], pictures, random, window, 0);
    std::FILE* shared = std::tmpfile();
    ASSERT_NE(shared, nullptr);
    std::string fresh;
    {
        // The inner block ends the writer's life before text() closes the file it writes to.
        TraceWriter writer(shared);
        for (std::int64_t t = 10; t <= 4000; t += 10) {
            // Keys are given before the clocks advance to t. Swings and jumps come at 700, 1400
            // and so on, thrusts and turns at 900, 1800 and so on, so the actions overlap
            // differently over the 400 steps.
            if (t % 700 == 0) {
                one.keyPress(kCharSwing);
                three.keyPress(kCharJump);
            }
            if (t % 900 == 0) {
                three.keyPress(kCharThrust);
                // Left at 900 and 2700, right at 1800 and 3600. No key is released, so both end up
                // held.
                one.keyDown(t % 1800 == 0 ? kKeyRight : kKeyLeft);
            }
            one.advanceTo(t);
            three.advanceTo(t);
            for (const auto& [n, level] : {std::pair<int, const Level*>{1, &one}, {3, &three}}) {
                // The shared writer sees level 1 and level 3 in turns, so the line before always
                // belongs to the other level, save for the very first.
                writer.frame(t, n, level->frameTicks(), *level);
                std::FILE* alone = std::tmpfile();
                ASSERT_NE(alone, nullptr);
                {
                    // A new writer for each line has no earlier line to copy from, which makes its
                    // text the reference.
                    TraceWriter first(alone);
                    first.frame(t, n, level->frameTicks(), *level);
                    first.flush();
                }
                // Closes the file as well; otherwise 800 temporary files would stay open by the
                // end of the loop.
                fresh += text(alone);
            }
        }
        writer.flush();
    }
    const std::string written = text(shared);
    // Guards against an empty success: without a swing the angles would hardly change and the
    // comparison below would prove little.
    EXPECT_NE(fresh.find("\"swingAngle\":2."), std::string::npos) << "no swing was written";
    // Compared line by line, for a readable failure.
    std::size_t at = 0;
    for (std::size_t line = 1; at < fresh.size(); ++line) {
        // One past the newline, so the compared piece includes it. This relies on every line
        // ending in one, the last too: npos + 1 would be 0.
        const std::size_t end = fresh.find('\n', at) + 1;
        // Asserting keeps at within written: every earlier line matched, so written is at least
        // that long.
        ASSERT_EQ(written.substr(at, end - at), fresh.substr(at, end - at)) << "line " << line;
        at = end;
    }
    // The loop only walks over fresh; this catches anything extra at the end of written.
    EXPECT_EQ(written.size(), fresh.size());
}

TEST(TraceNumbers, PromisedIntegersHaveNoExponentAndNoNegativeZero) {
    // Unlike appendNumber, whose shortest form of 1000000 would be "1e+06", whole values are
    // written out in full, up to 2^53 - 1 in these cases, and negative zero loses its sign.
    // Fractions and huge values still take the general form.
    const std::vector<std::pair<double, std::string>> cases = {
        {1000000, "1000000"},
        {-0.0, "0"},
        {11520, "11520"},
        {-300, "-300"},
        {1e15, "1000000000000000"},
        {9007199254740991, "9007199254740991"},
        {9000.5, "9000.5"},
        {1e300, "1e+300"},  // beyond what an int64 holds exactly: a real
    };
    for (const auto& [v, text] : cases) {
        std::string out;
        appendWhole(out, v);
        EXPECT_EQ(out, text) << v;
    }
}

TEST(ScriptReader, ReadsFramesAndHeldUpClocks) {
    const auto events = parseScript("0 frame 1080 10905\n5 frame -15 7.5\n813 late 793\n");
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0].kind, Kind::Frame);
    EXPECT_EQ(events[0].frameTop, 1080);
    EXPECT_EQ(events[0].frameHeight, 10905);
    EXPECT_EQ(events[1].frameTop, -15);
    EXPECT_EQ(events[1].frameHeight, 7.5);
    // Comparing the whole event also checks that the fields a late line does not set keep their
    // defaults.
    EXPECT_EQ(events[2], (ScriptEvent{.ms = 813, .kind = Kind::Late, .line = 3, .since = 793}));
    // The last on-time run may fall in the event's own millisecond; only a later one is refused.
    EXPECT_EQ(parseScript("7 late 7")[0].since, 7);
}

// What the recorder writes reads back as the same event, every number exactly.
TEST(ScriptReader, ReadsBackEveryLineItWrites) {
    // Repeated times are allowed, and a quit does not stop the reading: the last two events are
    // both quits. 1.0 / 3 needs sixteen digits to read back exactly, and 2147483647 is the largest
    // 32-bit int.
    const std::vector<ScriptEvent> events = {
        {.ms = 0, .kind = Kind::ClickNext},
        {.ms = 1, .kind = Kind::ClickKill},
        {.ms = 2, .kind = Kind::ClickControls},
        {.ms = 3, .kind = Kind::Down, .value = 39},
        {.ms = 3, .kind = Kind::Up, .value = 2147483647},
        {.ms = 4, .kind = Kind::Press, .value = '!'},
        {.ms = 4, .kind = Kind::Press, .value = '~'},
        {.ms = 5, .kind = Kind::Frame, .frameTop = -1080, .frameHeight = 10905},
        {.ms = 5, .kind = Kind::Frame, .frameTop = 0.1, .frameHeight = 1.0 / 3},
        {.ms = 6, .kind = Kind::Late, .since = 0},
        {.ms = 7, .kind = Kind::Late, .since = 7},
        {.ms = kMaxScriptMs, .kind = Kind::Quit, .inMessage = true},
        {.ms = kMaxScriptMs, .kind = Kind::Quit},
    };
    std::string text = std::string(kRecordedBy) + "9.9 on today\n";
    for (const ScriptEvent& e : events) {
        text += scriptLine(e) + "\n";
    }
    std::vector<ScriptEvent> back;
    ScriptReader reader(pieces(text, 1 << 16));
    // The name comes from the script's first line, so it is empty until the first next() has read
    // that line.
    EXPECT_EQ(reader.recordedBy(), "");
    while (auto e = reader.next()) {
        back.push_back(*e);
    }
    EXPECT_EQ(reader.recordedBy(), "9.9");
    ASSERT_EQ(back.size(), events.size()) << text;
    for (std::size_t i = 0; i < events.size(); ++i) {
        ScriptEvent want = events[i];
        want.line = static_cast<std::int64_t>(i) + 2;
        EXPECT_EQ(back[i], want) << scriptLine(events[i]);
    }
    // The texts are fixed here as well, because a writer and a reader changed in the same wrong
    // way would still agree with each other.
    const std::vector<std::string> lines = {"0 click next",
                                            "1 click kill",
                                            "2 click controls",
                                            "3 down 39",
                                            "3 up 2147483647",
                                            "4 press !",
                                            "4 press ~",
                                            "5 frame -1080 10905",
                                            "5 frame 0.1 0.3333333333333333",
                                            "6 late 0",
                                            "7 late 7",
                                            "1000000000000000000 quit message",
                                            "1000000000000000000 quit"};
    ASSERT_EQ(lines.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(scriptLine(events[i]), lines[i]);
    }
}

// Each verb's message says the form it expects, the verbs or the buttons there are, or which
// field does not read, as the program has always said it.
TEST(ScriptReader, MessagesSayWhatEachVerbExpects) {
    // The number of fields is judged before their content: "click next now" gets the expected
    // form, while "click start", with the right count, gets the unknown button.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"10", "an event is missing after the time"},
        {"10 jump", "unknown event \"jump\" (down, up, press, click, quit, frame or late)"},
        {"10 down", "expected \"<ms> down <key code>\""},
        {"10 up 1 2", "expected \"<ms> up <key code>\""},
        {"10 up x", "the key code \"x\" is not a whole number"},
        {"10 press", "expected \"<ms> press <character>\""},
        {"10 press vv", "\"vv\" is not one printable ASCII character"},
        {"10 click", "expected \"<ms> click next|kill|controls\""},
        {"10 click next now", "expected \"<ms> click next|kill|controls\""},
        {"10 click start", "no button \"start\" (next, kill or controls)"},
        {"10 quit now", "expected \"<ms> quit\" or \"<ms> quit message\""},
        {"10 quit message now", "expected \"<ms> quit\" or \"<ms> quit message\""},
        {"10 frame 0", "expected \"<ms> frame <top> <height>\""},
        {"10 frame 0 top", "the frame \"top\" is not a number of twips"},
        {"10 late", "expected \"<ms> late <since>\""},
        {"10 late 11",
         "the last timer run \"11\" is not a whole number of milliseconds from 0 to the event's "
         "time"},
    };
    for (const auto& [line, reason] : cases) {
        const std::optional<ScriptError> e = refusal(line);
        // Stops the test here, since e is dereferenced on the next line.
        ASSERT_TRUE(e) << line;
        EXPECT_EQ(std::string(e->what()), "script line 1: " + reason + ": \"" + line + "\"");
    }
}

// A reading ahead to the late lines gives only the late and quit lines, with their own line
// numbers.
TEST(ScriptReader, AReadingAheadGivesOnlyLateAndQuitLines) {
    const std::string text =
        "# ahead\n10 press v\n20 late 15\n\n30 down 39\n30 frame 0 9000\n40 quit message\n"
        "50 click next\n60 late 60\n";
    ScriptReader reader(pieces(text, 7), ScriptReader::Lines::LateAndQuit);
    std::vector<ScriptEvent> expected;
    // Filtering a full parse gives the expected events with their true line numbers and the quit's
    // message flag. The count asserted below keeps two empty lists from passing as equal.
    for (const ScriptEvent& event : parseScript(text)) {
        if (event.kind == ScriptEvent::Kind::Late || event.kind == ScriptEvent::Kind::Quit) {
            expected.push_back(event);
        }
    }
    ASSERT_EQ(expected.size(), 3U);
    EXPECT_EQ(readAll(reader), expected);
}

TEST(ScriptReader, ASecondLineNamesNoRecordingGame) {
    ScriptReader reader(pieces("# hand made\n" + std::string(kRecordedBy) + "2.0\n1 quit\n", 64));
    while (reader.next()) {
    }
    EXPECT_EQ(reader.recordedBy(), "");
}

}  // namespace
}  // namespace dovavu::test
