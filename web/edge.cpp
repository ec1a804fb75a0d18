// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's host of the play driver: the page calls it through embind to start a play, to
// pass on the player's input, the timer's firing and the page being hidden, and asks it what to
// draw. Every rule is the core's; this only delivers events and time, as the simulator does.

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/level_design.h"
#include "content/picture_names.h"
#include "content/title_layout.h"
#include "content/units.h"
#include "level/pictures.h"
#include "level/random_source.h"
#include "level/scene_look.h"
#include "play/input_sources.h"
#include "play/play_driver.h"
#include "replay/playback.h"
#include "replay/program_edge.h"
#include "replay/recorder.h"
#include "replay/script.h"
#include "replay/script_input.h"
#include "replay/trace.h"
#include "shell/game_flow.h"

namespace dovavu::web {
namespace {

// Where the page puts the picture files it fetched, and where the trace and the recording go.
constexpr const char* kPictureFolder = "/assets/";
constexpr const char* kTraceFile = "/trace.jsonl";
constexpr const char* kRecordingFile = "/recording.txt";

// The rules need only a picture's size: the bitmap's header says it.
class BitmapSizes final : public PictureLoader {
  public:
    PictureSize load(const std::string& file) override {
        const std::string path = kPictureFolder + file;
        unsigned char head[26] = {};
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const bool read = f != nullptr && std::fread(head, 1, sizeof head, f) == sizeof head;
        if (f != nullptr) {
            std::fclose(f);
        }
        if (!read || head[0] != 'B' || head[1] != 'M') {
            throw PictureError(file, "cannot read the picture " + quoted(path));
        }
        const auto number = [&head](int at) {
            return static_cast<std::int32_t>(head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
                                             static_cast<std::uint32_t>(head[at + 3]) << 24);
        };
        return {std::abs(number(18)), std::abs(number(22))};
    }
};

std::string readFrom(const char* path, long& offset) {
    std::string text;
    if (std::FILE* f = std::fopen(path, "rb")) {
        std::fseek(f, offset, SEEK_SET);
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
            text.append(buf, n);
        }
        offset += static_cast<long>(text.size());
        std::fclose(f);
    }
    return text;
}

void appendRect(std::string& out, const Rect& r) {
    out += '[';
    appendNumber(out, r.left);
    out += ',';
    appendNumber(out, r.top);
    out += ',';
    appendNumber(out, r.width);
    out += ',';
    appendNumber(out, r.height);
    out += ']';
}

void appendImage(std::string& out, const Image& image) {
    out += "{\"box\":";
    appendRect(out, image.box);
    out += ",\"picture\":";
    switch (image.picture.builtIn) {
        case BuiltIn::None:
            appendString(out, image.picture.file);
            break;
        case BuiltIn::Hero:
            out += "\"hero\"";
            break;
        case BuiltIn::Blib:
            out += "\"blib\"";
            break;
        case BuiltIn::Key:
            out += "\"key\"";
            break;
    }
    out += ",\"stretch\":";
    out += image.stretch ? "true" : "false";
    out += '}';
}

}  // namespace

// One play, in one of three modes: "script", a script played at once on a virtual clock, as the
// simulator plays it; "live", the player's play on the page's clock, traced and recorded; or
// "replay", a recording played on the page's clock, as dovavu --replay plays it.
class WebGame final : public WindowHost {
  public:
    explicit WebGame(const std::string& mode)
        : live_(mode != "script"),
          replay_(mode == "replay"),
          files_{std::fopen(kTraceFile, "w")},
          trace_(files_.file, "the page's trace"),
          driver_(*this, pictures_, random_, {0, kDefaultOuterHeightTwips},
                  openRecorder(mode == "live"),
                  {.clock = live_ ? std::function<std::int64_t()>([this] { return clock(); })
                                  : nullptr}) {
        started_ = emscripten_get_now();
        driver_.flow().observe(&traced_);
    }
    WebGame(const WebGame&) = delete;
    WebGame& operator=(const WebGame&) = delete;

    // Plays the script file at path whole; empty when it played, else the one line the
    // simulator says for it.
    std::string playScript(const std::string& path) {
        try {
            ScriptInput input(path, "script");
            if (const auto warning =
                    otherVersionWarning(input.name(), input.check(), DOVAVU_VERSION)) {
                warning_ = *warning;
            }
            driver_.begin();
            ScriptPlayback script(input);
            driver_.startScript(script);
            driver_.playScript(PlayDriver::kForever);
            trace_.flush();
        } catch (const std::exception& e) {  // ScriptError, ScriptInputError, PictureError, ...
            try {
                trace_.flush();
            } catch (const TraceError&) {
            }
            return e.what();
        }
        return {};
    }
    const std::string& warning() const { return warning_; }

    // Live play and a replay: the title window is shown at the page's millisecond 0. A replay
    // plays the recording file at path; empty when it can, else why not.
    std::string start(const std::string& path) {
        try {
            driver_.begin();
            if (!replay_) {
                return {};
            }
            replayInput_ = std::make_unique<ScriptInput>(path, "recording");
            if (const auto warning = otherVersionWarning(replayInput_->name(),
                                                         replayInput_->check(), DOVAVU_VERSION)) {
                warning_ = *warning;
            }
            replayScript_ = std::make_unique<ScriptPlayback>(*replayInput_);
            driver_.startScript(*replayScript_);
        } catch (const std::exception& e) {
            ended_ = true;
            return e.what();
        }
        return {};
    }
    // A key or a click: "down", "up", "press", "next", "kill" or "controls". An arrow goes
    // through the input sources, as it is held while any source holds it.
    void input(const std::string& kind, int value) {
        if (!messages_.empty() || ended_ || replay_) {
            return;  // a message box is modal; a replay plays only its recording
        }
        ScriptEvent event;
        event.value = value;
        if (kind == "down") {
            sources_.keyDown(value);
            return;
        } else if (kind == "up") {
            sources_.keyUp(value);
            return;
        } else if (kind == "press") {
            event.kind = ScriptEvent::Kind::Press;
        } else if (kind == "next") {
            event.kind = ScriptEvent::Kind::ClickNext;
        } else if (kind == "kill") {
            event.kind = ScriptEvent::Kind::ClickKill;
        } else if (kind == "controls") {
            event.kind = ScriptEvent::Kind::ClickControls;
        } else {
            return;
        }
        play(event);
    }
    // Gamepad 'pad' (the page's index of it) pressed or let go of a control, moved its left
    // stick or was unplugged. On the title window or in a message box what the page is to do
    // comes back: "previous" or "next" (move the focus), "press" (the focused button), or "".
    std::string padControl(int pad, PadControl control, bool down) {
        sources_.control(pad, control, down, target());
        return takeAction();
    }
    std::string padAxes(int pad, double x, double y) {
        sources_.stick(pad, x, y, target());
        return takeAction();
    }
    void padDisconnected(int pad) { sources_.unplugged(pad, target()); }
    // The page got or lost the keyboard; its releases are not seen while it is elsewhere.
    void focused(bool on) {
        focused_ = on;
        if (!on) {
            sources_.keyboardLeft();
        }
    }
    // The page's timer fired: every timer due runs.
    void tick() {
        if (!replay_) {
            guarded([this] { driver_.catchUp(); });
            return;
        }
        // The replay ends where the simulator stops.
        bool going = true;
        guarded([this, &going] { going = driver_.playScript(driver_.flowClock()); });
        if (!going) {
            finish();
        }
    }
    // Milliseconds until the next timer is due, or -1 for none (or the clock held).
    double wait() const {
        const std::optional<std::int64_t> w = ended_ ? std::nullopt : driver_.wait();
        return w ? static_cast<double>(*w) : -1;
    }
    // The player answered the message box shown first.
    void answer() {
        if (!messages_.empty()) {
            messages_.erase(messages_.begin());
            driver_.release();
            if (pendingEnd_ && messages_.empty()) {
                finish();
            }
        }
    }
    // The page is hidden or shown again: the level stands still while the player cannot see it.
    void hidden(bool on) {
        if (on == hidden_) {
            return;
        }
        hidden_ = on;
        if (on) {
            sources_.keyboardLeft();
            driver_.hold();
        } else {
            driver_.release();
        }
    }
    // The player leaves: the recording ends with its quit line.
    void quit() {
        if (!ended_) {
            driver_.stop();
            ended_ = true;
        }
    }

    std::string takeTrace() {
        try {
            trace_.flush();
        } catch (const TraceError& e) {
            error_ = e.what();
        }
        return readFrom(kTraceFile, traceRead_);
    }
    std::string recording() const {
        long from = 0;
        return readFrom(kRecordingFile, from);
    }
    const std::string& error() const { return error_; }
    bool ended() const { return ended_; }

    // What the page draws, as JSON: the title window, the open level windows and the message
    // boxes waiting for an answer.
    std::string view() const {
        std::string out = "{\"title\":{\"label\":";
        appendString(out, title_.labelText);
        out += ",\"command1Enabled\":";
        out += title_.command1Enabled ? "true" : "false";
        out += ",\"command2Visible\":";
        out += title_.command2Visible ? "true" : "false";
        out += ",\"focus\":";
        appendNumber(out, static_cast<std::int64_t>(title_.focus));
        out += ",\"enabled\":";
        out += title_.enabled ? "true" : "false";
        out += ",\"visible\":";
        out += title_.visible ? "true" : "false";
        out += ",\"changes\":";
        appendNumber(out, titleChanges_);
        out += ",\"widened\":";
        out += widened_ ? "true" : "false";
        out += "},\"levels\":[";
        bool first = true;
        for (int n = 1; n <= kLevelCount; ++n) {
            if (!driver_.flow().levelOpen(n)) {
                continue;
            }
            const Level& level = driver_.flow().level(n);
            const Scene& scene = level.scene();
            out += first ? "" : ",";
            first = false;
            out += "{\"n\":";
            appendNumber(out, static_cast<std::int64_t>(n));
            out += ",\"visible\":";
            out += levelShown_[static_cast<std::size_t>(n - 1)] ? "true" : "false";
            out += ",\"client\":";
            appendRect(out, level.design().clientRect);
            // Bottom to top in the level's fixed drawing order.
            out += ",\"draw\":[";
            for (const DrawnObject object : kDrawingOrder) {
                if (const Image* image = imageOf(object, scene)) {
                    out += "{\"kind\":\"image\",\"image\":";
                    appendImage(out, *image);
                } else if (object.kind == DrawnObject::Kind::Platform) {
                    const auto p = static_cast<Platform>(object.index);
                    out += p == Platform::shape7 ? "{\"kind\":\"shape7\",\"box\":"
                                                 : "{\"kind\":\"platform\",\"box\":";
                    appendRect(out, scene.platform(p));
                } else {
                    const Line& sword = scene.sword;
                    out += "{\"kind\":\"sword\",\"line\":";
                    appendRect(out, {sword.x1, sword.y1, sword.x2, sword.y2});
                }
                out += "},";
            }
            out.back() = ']';
            out += "}";
        }
        out += "],\"messages\":[";
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            out += i == 0 ? "" : ",";
            appendString(out, messages_[i]);
        }
        out += "],\"ended\":";
        out += ended_ ? "true" : "false";
        out += '}';
        return out;
    }

    // The title window's layout in twips, its captions and the picture files the rules read.
    static std::string layout() {
        const TitleLayout& l = kTitleLayout;
        std::string out = "{\"clientWidth\":";
        appendNumber(out, static_cast<std::int64_t>(l.clientWidth));
        out += ",\"clientHeight\":";
        appendNumber(out, static_cast<std::int64_t>(l.clientHeight));
        out += ",\"widenedOuterWidth\":";
        appendNumber(out, static_cast<std::int64_t>(l.widenedOuterWidth));
        out += ",\"twipsPerPixel\":";
        appendNumber(out, static_cast<std::int64_t>(kTwipsPerPixel));
        const auto box = [&out](const char* name, const TwipsBox& b) {
            out += ",\"";
            out += name;
            out += "\":";
            appendRect(out, {static_cast<float>(b.left), static_cast<float>(b.top),
                             static_cast<float>(b.width), static_cast<float>(b.height)});
        };
        box("label1", l.label1);
        box("image1", l.image1);
        box("command1", l.command1);
        box("command2", l.command2);
        box("command3", l.command3);
        box("image2", l.image2);
        out += ",\"captions\":[";
        for (const std::string_view caption :
             {kTitleCaption, kNextCaption, kKillCaption, kControlsCaption}) {
            appendString(out, caption);
            out += caption == kControlsCaption ? "]" : ",";
        }
        out += ",\"pictureFiles\":[";
        std::vector<std::string_view> files{kEnemyPicture, kDeadEnemyPicture, kHeroStandingPicture,
                                            kHeroJumpingPicture, kHeroFallingPicture};
        files.insert(files.end(), kHeroWalkPictures.begin(), kHeroWalkPictures.end());
        for (std::size_t i = 0; i < files.size(); ++i) {
            out += i == 0 ? "" : ",";
            appendString(out, files[i]);
        }
        out += "]}";
        return out;
    }

    // WindowHost.
    bool showMessage(std::string_view text) override {
        return driver_.showMessage([&] {
            if (!live_) {
                return;  // a script's boxes close as soon as they are shown
            }
            // The page cannot wait inside a step: the box is shown once the step returns, and
            // the flow's clock stands still until it is answered, so the rest of the reaction
            // happens at the box's millisecond, as on the desktop.
            messages_.emplace_back(text);
            sources_.keyboardLeft();  // the box takes the keyboard from the level
            driver_.hold();
        });
    }
    void titleChanged(const TitleState& title) override {
        title_ = title;
        ++titleChanges_;  // each change puts the page's focus where the title says
    }
    void widenTitle() override { widened_ = true; }
    void levelOpened(int, const Level&) override {}
    void levelChanged(int n, bool visible, bool) override {
        if (!visible) {
            sources_.keyboardLeft();  // a hidden level window has lost the keyboard
        }
        levelShown_[static_cast<std::size_t>(n - 1)] = visible;
    }
    void levelClosed(int n) override {
        sources_.keyboardLeft();
        levelShown_[static_cast<std::size_t>(n - 1)] = false;
    }
    void endProgram() override {
        if (!live_) {
            return;
        }
        // The last victory's box is answered first.
        if (messages_.empty()) {
            finish();
        } else {
            pendingEnd_ = true;
        }
    }

  private:
    ScriptRecorder* openRecorder(bool live) {
        if (!live) {
            return nullptr;
        }
        files_.fd = ::open(kRecordingFile, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        recorder_.emplace(files_.fd, "the page's recording");
        char date[32];
        const std::time_t now = std::time(nullptr);
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", std::gmtime(&now));
        recorder_->header(DOVAVU_VERSION, date);
        return &*recorder_;
    }
    std::int64_t clock() const {
        return static_cast<std::int64_t>(std::floor(emscripten_get_now() - started_));
    }
    void finish() {
        if (!ended_) {
            ended_ = true;
            driver_.stop();
        }
    }
    // Where a gamepad's input goes, as on the desktop where it follows the active window: a
    // message box, the level window shown, or the title window; nowhere while the page is
    // hidden or has not the keyboard.
    PadTarget target() const {
        if (!live_ || replay_ || ended_ || hidden_ || !focused_) {
            return PadTarget::None;
        }
        if (!messages_.empty()) {
            return PadTarget::Buttons;
        }
        if (std::find(levelShown_.begin(), levelShown_.end(), true) != levelShown_.end()) {
            return PadTarget::Level;
        }
        return title_.visible ? PadTarget::Buttons : PadTarget::None;
    }
    std::string takeAction() {
        const std::optional<ButtonAction> action = std::exchange(action_, std::nullopt);
        if (!action) {
            return {};
        }
        return *action == ButtonAction::FocusPrevious ? "previous"
               : *action == ButtonAction::FocusNext   ? "next"
                                                      : "press";
    }
    void play(const ScriptEvent& event) {
        if (messages_.empty() && !ended_ && !replay_) {
            guarded([&] { driver_.playerInput(event); });
        }
    }
    template <typename Play>
    void guarded(Play&& play) {
        if (ended_ || driver_.busy()) {
            return;
        }
        try {
            play();
        } catch (const std::exception& e) {  // a picture, the trace or the recording failed
            error_ = e.what();
            finish();
        }
    }

    bool live_;
    bool replay_;
    std::unique_ptr<ScriptInput> replayInput_;
    std::unique_ptr<ScriptPlayback> replayScript_;
    // Closed after the trace and the recording that write on them.
    struct ClosedLast {
        std::FILE* file = nullptr;
        int fd = -1;
        ~ClosedLast() {
            if (file != nullptr) {
                std::fclose(file);
            }
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } files_;
    TraceWriter trace_;
    FlowTrace traced_{trace_};
    BitmapSizes pictures_;
    StandardRandom random_;
    std::optional<ScriptRecorder> recorder_;
    PlayDriver driver_;
    // The keyboard's arrows and the gamepads: key lines to the level, or a button action back
    // to the page.
    std::optional<ButtonAction> action_;
    InputSources sources_{{.level = [this](const ScriptEvent& event) { play(event); },
                           .buttons = [this](ButtonAction action) { action_ = action; }}};
    bool focused_ = true;
    double started_ = 0;
    long traceRead_ = 0;
    TitleState title_;
    std::int64_t titleChanges_ = 0;
    bool widened_ = false;
    std::array<bool, kLevelCount> levelShown_{};
    std::vector<std::string> messages_;
    bool pendingEnd_ = false;
    bool hidden_ = false;
    bool ended_ = false;
    std::string warning_;
    std::string error_;
};

}  // namespace dovavu::web

EMSCRIPTEN_BINDINGS(dovavu) {
    using dovavu::PadControl;
    using dovavu::web::WebGame;
    emscripten::enum_<PadControl>("PadControl")
        .value("Left", PadControl::Left)
        .value("Right", PadControl::Right)
        .value("Up", PadControl::Up)
        .value("Down", PadControl::Down)
        .value("A", PadControl::A)
        .value("B", PadControl::B)
        .value("X", PadControl::X)
        .value("Back", PadControl::Back)
        .value("Start", PadControl::Start);
    emscripten::class_<WebGame>("WebGame")
        .constructor<std::string>()
        .function("playScript", &WebGame::playScript)
        .function("warning", &WebGame::warning)
        .function("start", &WebGame::start)
        .function("input", &WebGame::input)
        .function("tick", &WebGame::tick)
        .function("wait", &WebGame::wait)
        .function("answer", &WebGame::answer)
        .function("padControl", &WebGame::padControl)
        .function("padAxes", &WebGame::padAxes)
        .function("padDisconnected", &WebGame::padDisconnected)
        .function("focused", &WebGame::focused)
        .function("hidden", &WebGame::hidden)
        .function("quit", &WebGame::quit)
        .function("takeTrace", &WebGame::takeTrace)
        .function("recording", &WebGame::recording)
        .function("error", &WebGame::error)
        .function("ended", &WebGame::ended)
        .function("view", &WebGame::view)
        .class_function("layout", &WebGame::layout);
}
