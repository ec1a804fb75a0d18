// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/gamepad.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "level/timers.h"
#include "replay/exit_status.h"
#include "replay/program_edge.h"
#include "ui/level_window.h"
#include "ui/title_window.h"

#if DOVAVU_HAVE_SDL
#include <SDL.h>
#include <dlfcn.h>
#endif

namespace dovavu {
namespace {

// While no controller is open, SDL is asked only this often whether one was plugged in: an idle
// title window stays all but idle. SDL has no descriptor to wait on.
constexpr int kLookForPadsMs = 1000;

#if DOVAVU_HAVE_SDL
// SDL's library and the dozens it links (sound, video, ...) are loaded only once the title
// window is on the screen: linked, they would be loaded before the game's first window, a
// start-up longer by several milliseconds.
#define DOVAVU_SDL_CALLS(X)           \
    X(SDL_SetHint)                    \
    X(SDL_InitSubSystem)              \
    X(SDL_QuitSubSystem)              \
    X(SDL_GetError)                   \
    X(SDL_PollEvent)                  \
    X(SDL_GameControllerOpen)         \
    X(SDL_GameControllerClose)        \
    X(SDL_GameControllerGetJoystick)  \
    X(SDL_GameControllerNameForIndex) \
    X(SDL_IsGameController)           \
    X(SDL_JoystickInstanceID)         \
    X(SDL_JoystickNameForIndex)       \
    X(SDL_JoystickGetDeviceGUID)      \
    X(SDL_JoystickGetGUIDString)      \
    X(SDL_NumJoysticks)

struct Sdl {
#define DOVAVU_SDL_POINTER(name) decltype(&::name) name = nullptr;
    DOVAVU_SDL_CALLS(DOVAVU_SDL_POINTER)
#undef DOVAVU_SDL_POINTER
};

// The library is never unloaded: SDL may leave work behind it that runs at exit.
const Sdl* loadSdl() {
    static const std::optional<Sdl> sdl = []() -> std::optional<Sdl> {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            say(std::string("game controllers cannot be used: ") + dlerror());
            return std::nullopt;
        }
        Sdl calls;
        bool found = true;
#define DOVAVU_SDL_LOOK_UP(name)                                             \
    calls.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    found = found && calls.name != nullptr;
        DOVAVU_SDL_CALLS(DOVAVU_SDL_LOOK_UP)
#undef DOVAVU_SDL_LOOK_UP
        if (!found) {
            say("game controllers cannot be used: SDL 2 is too old");
            return std::nullopt;
        }
        return calls;
    }();
    return sdl ? &*sdl : nullptr;
}

// SDL is asked for the controller subsystem only: no window, no video, and none of its signal
// handlers (the game ends on SIGINT and SIGTERM its own way). Which window is active is Qt's to
// say, so SDL passes on every controller event.
const Sdl* startSdl() {
    const Sdl* sdl = loadSdl();
    if (sdl == nullptr) {
        return nullptr;
    }
    sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (sdl->SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        say(std::string("game controllers cannot be used: ") + sdl->SDL_GetError());
        return nullptr;
    }
    return sdl;
}

// Once SDL has started.
const Sdl& sdl() {
    return *loadSdl();
}

std::optional<PadControl> control(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadControl::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadControl::Right;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadControl::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadControl::Down;
        case SDL_CONTROLLER_BUTTON_A:
            return PadControl::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadControl::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadControl::X;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadControl::Back;
        case SDL_CONTROLLER_BUTTON_START:
            return PadControl::Start;
        default:
            return std::nullopt;
    }
}

double axisValue(Sint16 value) {
    return std::clamp(value / 32767.0, -1.0, 1.0);
}
#endif

}  // namespace

struct Gamepads::Pad {
#if DOVAVU_HAVE_SDL
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    double x = 0;
    double y = 0;
    ~Pad() {
        sdl().SDL_GameControllerClose(controller);
    }
#endif
};

Gamepads::Gamepads(InputSources& sources) : sources_(sources) {
#if DOVAVU_HAVE_SDL
    started_ = startSdl() != nullptr;
    if (!started_) {
        return;
    }
    // Repeating, so that it goes on while a message box opened by a controller's press is open.
    connect(&poll_, &QTimer::timeout, this, &Gamepads::poll);
    // The keyboard's releases are not seen once the level window has lost it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const QWidget* left = old != nullptr ? old->window() : nullptr;
        if (qobject_cast<const LevelWindow*>(left) != nullptr &&
            (now == nullptr || now->window() != left)) {
            sources_.keyboardLeft();
        }
    });
    poll_.start(kLookForPadsMs);
    poll();  // the controllers plugged in already
#endif
}

Gamepads::~Gamepads() {
    pads_.clear();
#if DOVAVU_HAVE_SDL
    if (started_) {
        sdl().SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
#endif
}

int Gamepads::open() const {
    return static_cast<int>(pads_.size());
}

PadTarget Gamepads::target() {
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr) {
        return PadTarget::None;
    }
    if (qobject_cast<LevelWindow*>(active) != nullptr) {
        return PadTarget::Level;
    }
    if (qobject_cast<TitleWindow*>(active) != nullptr ||
        qobject_cast<QMessageBox*>(active) != nullptr) {
        return PadTarget::Buttons;
    }
    return PadTarget::None;
}

// Each event is handled whole before the next is read: a press may open a message box, whose
// own event loop reads the controllers meanwhile.
void Gamepads::poll() {
#if DOVAVU_HAVE_SDL
    if (!started_) {
        return;
    }
    const auto find = [this](SDL_JoystickID id) {
        return std::find_if(pads_.begin(), pads_.end(),
                            [id](const std::unique_ptr<Pad>& pad) { return pad->id == id; });
    };
    SDL_Event event;
    while (sdl().SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_CONTROLLERDEVICEADDED: {
                SDL_GameController* controller = sdl().SDL_GameControllerOpen(event.cdevice.which);
                if (controller == nullptr) {
                    break;
                }
                const SDL_JoystickID id =
                    sdl().SDL_JoystickInstanceID(sdl().SDL_GameControllerGetJoystick(controller));
                if (find(id) != pads_.end()) {
                    sdl().SDL_GameControllerClose(
                        controller);  // open already: SDL counts the opens
                    break;
                }
                auto pad = std::make_unique<Pad>();
                pad->controller = controller;
                pad->id = id;
                pads_.push_back(std::move(pad));
                rearm();
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED: {
                const auto pad = find(event.cdevice.which);
                if (pad == pads_.end()) {
                    break;
                }
                pads_.erase(pad);
                rearm();
                sources_.unplugged(event.cdevice.which, target());
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (find(event.cbutton.which) == pads_.end()) {
                    break;
                }
                if (const auto which = control(event.cbutton.button)) {
                    sources_.control(event.cbutton.which, *which,
                                     event.type == SDL_CONTROLLERBUTTONDOWN, target());
                }
                break;
            case SDL_CONTROLLERAXISMOTION: {
                const auto pad = find(event.caxis.which);
                if (pad == pads_.end()) {
                    break;
                }
                if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                    (*pad)->x = axisValue(event.caxis.value);
                } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                    (*pad)->y = axisValue(event.caxis.value);
                } else {
                    break;
                }
                sources_.stick(event.caxis.which, (*pad)->x, (*pad)->y, target());
                break;
            }
            default:
                break;
        }
    }
#endif
}

// Read at every tick while a controller is open, so that its input reaches a level as soon as
// a key's does.
void Gamepads::rearm() {
    const int interval = pads_.empty() ? kLookForPadsMs : kTickMs;
    if (poll_.interval() != interval) {
        poll_.setInterval(interval);
    }
}

void pressButtonKey(ButtonAction action) {
    const QPointer<QWidget> focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return;
    }
    const int key = action == ButtonAction::FocusPrevious ? Qt::Key_Backtab
                    : action == ButtonAction::FocusNext   ? Qt::Key_Tab
                                                          : Qt::Key_Return;
    const Qt::KeyboardModifiers modifiers =
        action == ButtonAction::FocusPrevious ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(focus, &press);
    if (focus != nullptr) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(focus, &release);
    }
}

int listGamepads() {
#if DOVAVU_HAVE_SDL
    if (startSdl() == nullptr) {
        return 1;
    }
    const int count = sdl().SDL_NumJoysticks();
    if (count <= 0) {
        std::printf("No game controller is plugged in.\n");
    }
    for (int i = 0; i < count; ++i) {
        char guid[33];
        sdl().SDL_JoystickGetGUIDString(sdl().SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
        const char* name = sdl().SDL_IsGameController(i) ? sdl().SDL_GameControllerNameForIndex(i)
                                                         : sdl().SDL_JoystickNameForIndex(i);
        std::printf("%s\t%s\t%s\n", name != nullptr ? name : "(no name)",
                    sdl().SDL_IsGameController(i) ? "mapped" : "not mapped", guid);
    }
    std::fflush(stdout);
    sdl().SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return std::ferror(stdout) != 0 ? code(ExitStatus::HelpNotWritten) : code(ExitStatus::Ok);
#else
    std::printf("This build of the game has no game controller support.\n");
    return code(ExitStatus::Ok);
#endif
}

}  // namespace dovavu
