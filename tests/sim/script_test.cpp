// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tools/sim/script.h"
#include "tools/sim/trace.h"

namespace dovavu::sim {
namespace {

using Kind = ScriptEvent::Kind;

struct GoodLine {
    std::string text;
    std::int64_t ms;
    Kind kind;
    int value;
};

TEST(ScriptReader, ReadsEveryKindOfLine) {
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
        ASSERT_EQ(events.size(), 1U);
        EXPECT_EQ(events[0], (ScriptEvent{c.ms, c.kind, c.value, 1}));
    }
}

TEST(ScriptReader, SkipsBlankAndCommentLinesButCountsThem) {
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
    std::string shown;  // the line as the message must show it
};

TEST(ScriptReader, RejectsBadLinesNamingNumberAndLine) {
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
        {"# comment\n\n10 down 37\n5 hop", 4, "5 hop"},
        {"20 quit\r\n10 quit\r\n", 2, "10 quit"},  // the times never decrease
        {"5 down 37\n5 up 37\n4 up 37", 3, "4 up 37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseScript(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& e) {
            const std::string message = e.what();
            EXPECT_EQ(e.lineNumber(), c.line);
            EXPECT_NE(message.find("line " + std::to_string(c.line) + ":"), std::string::npos)
                << message;
            EXPECT_NE(message.find("\"" + c.shown + "\""), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(TraceNumbers, RealsInShortestFormAndStringsEscaped) {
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
    appendNumber(out, std::int64_t{-9007199254740993});
    EXPECT_EQ(out, "-9007199254740993");

    out.clear();
    appendString(out, "a\"b\\c\nd\x01");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\nd\\u0001\"");
}

}  // namespace
}  // namespace dovavu::sim
