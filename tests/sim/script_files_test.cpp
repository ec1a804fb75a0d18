// SPDX-License-Identifier: GPL-3.0-or-later
// A script's files: read from a file or a pipe, checked and played as often as asked, a change
// between the two found; and the recorder, whose file ends with a whole line whatever happens.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "replay/playback.h"
#include "replay/recorder.h"
#include "replay/script.h"
#include "replay/script_input.h"

namespace dovavu::test {
namespace {

using Kind = ScriptEvent::Kind;

// A folder of its own for the test, removed after it.
class Folder {
  public:
    Folder() {
        std::string path = (std::filesystem::temp_directory_path() / "dovavu-test-XXXXXX").string();
        if (::mkdtemp(path.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = path;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Writes the file in place: whoever holds it open reads the new bytes.
void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<ScriptEvent> drain(EventSource& source) {
    std::vector<ScriptEvent> events;
    while (auto event = source.next()) {
        events.push_back(*event);
    }
    return events;
}

// Standard input through a pipe, fed the text from a thread of its own, for as long as the
// guard lives.
class PipedStandardInput {
  public:
    explicit PipedStandardInput(std::string text) : saved_(::dup(STDIN_FILENO)) {
        int ends[2];
        if (::pipe(ends) != 0) {
            throw std::runtime_error("no pipe");
        }
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        writer_ = std::thread([fd = ends[1], text = std::move(text)] {
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                if (n <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }
    ~PipedStandardInput() {
        ::dup2(saved_, STDIN_FILENO);  // the writer ends on a broken pipe if it is still writing
        ::close(saved_);
        writer_.join();
    }

  private:
    int saved_;
    std::thread writer_;
};

// Longer than the reader's chunk, so that the readings read it in several pieces each.
std::string longScript() {
    std::string text = "# Recorded by dovavu 9.9 on today\n";
    for (int ms = 0; ms < 20000; ++ms) {
        text += std::to_string(ms) + (ms % 2 == 0 ? " down 39\n" : " up 39\n");
    }
    return text + "20000 quit\n";
}

// Each reading of a checked script plays all of it, whatever the other readings do, from a file
// or from the copy of a pipe.
TEST(ScriptInput, EveryReadingPlaysTheWholeScript) {
    Folder folder;
    const std::string text = longScript();
    const std::vector<ScriptEvent> events = parseScript(text);
    const std::string path = folder.file("long.txt");
    write(path, text);
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string savedTmpdir = tmpdir != nullptr ? tmpdir : "";
    ::setenv("TMPDIR", folder.file("").c_str(), 1);
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "piped" : "a file");
        std::optional<PipedStandardInput> pipe;
        if (piped) {
            pipe.emplace(text);
        }
        ScriptInput input(piped ? "-" : path, "script");
        EXPECT_EQ(input.name(),
                  piped ? "the script from standard input" : "the script \"" + path + "\"");
        EXPECT_EQ(input.check(), "9.9");
        const auto first = input.play();
        std::vector<ScriptEvent> firstHalf;
        for (std::size_t i = 0; i < events.size() / 2; ++i) {
            firstHalf.push_back(*first->next());
        }
        const auto second = input.play();
        EXPECT_EQ(drain(*second), events);
        std::vector<ScriptEvent> rest = drain(*first);
        firstHalf.insert(firstHalf.end(), rest.begin(), rest.end());
        EXPECT_EQ(firstHalf, events);
    }
    if (tmpdir != nullptr) {
        ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// A playback plays every event once, in file order, and at each one knows the earliest SINCE of
// the late lines ahead up to the quit line, however far ahead: from a file and from a pipe,
// across many chunks of reading.
TEST(ScriptPlayback, PlaysEveryEventAndSeesEveryLateLineAhead) {
    Folder folder;
    std::string text = "0 late 0\n";
    for (int ms = 1; ms < 30000; ++ms) {
        text += std::to_string(ms) + " press v\n";
        if (ms % 7000 == 0) {
            text += std::to_string(ms) + " late " + std::to_string(ms - 10) + "\n";
        }
        if (ms == 25000) {  // behind an earlier late line's millisecond
            text += "25000 late 3000\n";
        }
    }
    text += "30000 quit message\n30001 late 5\n";
    const std::vector<ScriptEvent> events = parseScript(text);
    // The earliest SINCE of the late lines from event i on, up to the quit line; -1 for none.
    std::vector<std::int64_t> earliest(events.size(), -1);
    std::int64_t low = -1;
    for (std::size_t i = events.size(); i-- > 0;) {
        if (events[i].kind == Kind::Quit) {
            low = -1;
        } else if (events[i].kind == Kind::Late && (low < 0 || events[i].since < low)) {
            low = events[i].since;
        }
        earliest[i] = low;
    }
    const std::string path = folder.file("late.txt");
    write(path, text);
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string savedTmpdir = tmpdir != nullptr ? tmpdir : "";
    ::setenv("TMPDIR", folder.file("").c_str(), 1);
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "piped" : "a file");
        std::optional<PipedStandardInput> pipe;
        if (piped) {
            pipe.emplace(text);
        }
        ScriptInput input(piped ? "-" : path, "script");
        input.check();
        ScriptPlayback playback(input);
        std::size_t i = 0;
        for (; playback.peek() != nullptr && i < events.size(); ++i) {
            ASSERT_EQ(*playback.peek(), events[i]);
            const std::int64_t since = earliest[i];
            ASSERT_EQ(playback.holds(since + 1), since >= 0) << "at line " << events[i].line;
            ASSERT_FALSE(playback.holds(std::max<std::int64_t>(since, 0)));
            EXPECT_EQ(playback.endsInMessage(30000), true);
            EXPECT_EQ(playback.endsInMessage(29999), false);
            ASSERT_EQ(playback.next(), events[i]);
            if (events[i].kind == Kind::Quit) {
                ++i;
                break;
            }
        }
        EXPECT_EQ(events[i - 1].kind, Kind::Quit);
    }
    if (tmpdir != nullptr) {
        ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// Standard input from a file that a shell has already read into, as
// `{ read -r _; dovavu-sim -; } < script` leaves it: the script is what follows, checked and
// played from there, by either name of standard input.
TEST(ScriptInput, StandardInputFromAFileIsReadFromWhereItStands) {
    Folder folder;
    const std::string script = "0 click next\n10 press v\n20 quit\n";
    const std::string path = folder.file("play.txt");
    write(path, "not a script line\n" + script);
    for (const char* name : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        const int saved = ::dup(STDIN_FILENO);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::lseek(fd, static_cast<off_t>(std::string("not a script line\n").size()), SEEK_SET);
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
        std::vector<ScriptEvent> played;
        try {
            ScriptInput input(name, "script");
            input.check();
            played = drain(*input.play());
            played = drain(*input.play());  // a second reading starts there too
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        ::dup2(saved, STDIN_FILENO);
        ::close(saved);
        EXPECT_EQ(played, parseScript(script));
    }
}

// A file changed between its check and its play: found at the line that no longer reads, or at
// the latest at the end of the script or its quit line. One replaced by another file under the
// same name is not the one opened, and plays as checked.
TEST(ScriptInput, AChangeAfterTheCheckEndsThePlay) {
    const std::string text = "0 click next\n# note\n10 press v\n20 quit\n";
    struct Case {
        const char* name;
        std::string changed;
        const char* how;  // what the message says after the file's name; null: no change seen
        bool replaced = false;
    };
    const std::vector<Case> cases = {
        {"a line that no longer reads", "0 click next\n# note\n10 prass v\n20 quit\n",
         "changed after it was checked: script line 3: unknown event \"prass\""},
        {"other bytes, the same length", "0 click next\n# NOTE\n10 press v\n20 quit\n",
         "changed after it was checked: its bytes are not the ones checked"},
        {"another good time", "0 click next\n# note\n11 press v\n20 quit\n",
         "changed after it was checked: its bytes are not the ones checked"},
        {"a line more after quit", text + "30 press x\n",
         "changed after it was checked: it is longer than the 39 bytes checked"},
        {"cut short", "0 click next\n# note\n10 press v\n",
         "changed after it was checked: it has 31 bytes, not the 39 checked"},
        {"replaced", "0 hop\n", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string path = folder.file("play.txt");
        write(path, text);
        ScriptInput input(path, "script");
        input.check();
        if (c.replaced) {
            write(folder.file("new.txt"), c.changed);
            std::filesystem::rename(folder.file("new.txt"), path);
        } else {
            write(path, c.changed);
        }
        const auto play = input.play();
        if (c.how == nullptr) {
            EXPECT_EQ(drain(*play), parseScript(text));
            continue;
        }
        try {
            drain(*play);
            ADD_FAILURE() << "played to its end";
        } catch (const ScriptChanged& e) {
            EXPECT_EQ(std::string(e.what()).rfind("the script \"" + path + "\" " + c.how, 0), 0U)
                << e.what();
        }
    }
}

// The file may grow no further than this many bytes while the guard lives; a write past it
// fails (instead of ending the program).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }

  private:
    rlimit saved_{};
    void (*handler_)(int);
};

// A disk that fills up in the middle of a line: the line is taken back, the file ends with its
// last whole line, the message says where, and nothing is written after it even once there is
// room again. The simulator reads the recording as far as it goes.
TEST(ScriptRecorder, AFailedWriteLeavesOnlyWholeLines) {
    const std::string header = std::string(kRecordedBy) +
                               "9.9 on today; replay it with dovavu --replay FILE or " +
                               "dovavu-sim FILE\n";
    const std::vector<ScriptEvent> events = {
        {.ms = 100, .kind = Kind::ClickNext},
        {.ms = 17744, .kind = Kind::Down, .value = 39},
        {.ms = 17800, .kind = Kind::Up, .value = 39},
    };
    const std::size_t first = scriptLine(events[0]).size() + 1;
    struct Case {
        const char* name;
        std::size_t limit;  // bytes the file may have
        std::size_t whole;  // event lines left whole
        std::string where;
    };
    const std::vector<Case> cases = {
        {"in the first line", 10, 0, "; it is empty"},
        {"right after the first line", header.size(), 0,
         "; it stops after its first line, before any input"},
        {"in an event's line", header.size() + first + 9, 1,
         "; it stops after its line of millisecond 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string path = folder.file("play.txt");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ScriptRecorder recorder(fd, "\"play.txt\"");
        std::string error;
        {
            FileSizeLimit limit(c.limit);
            try {
                recorder.header("9.9", "today");
                for (const ScriptEvent& event : events) {
                    recorder.record(event);
                }
            } catch (const RecordError& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(error, "cannot write the recording \"play.txt\": File too large" + c.where);
        recorder.record({.ms = 20000, .kind = Kind::Quit});  // with room again
        ::close(fd);
        std::string want = c.limit >= header.size() ? header : "";
        std::vector<ScriptEvent> played;
        for (std::size_t i = 0; i < c.whole; ++i) {
            want += scriptLine(events[i]) + "\n";
            played.push_back(events[i]);
            played.back().line = static_cast<std::int64_t>(i) + 2;
        }
        EXPECT_EQ(readAll(path), want);
        EXPECT_EQ(parseScript(readAll(path)), played);
    }
}

}  // namespace
}  // namespace dovavu::test
