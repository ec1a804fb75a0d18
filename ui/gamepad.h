// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Game controllers through SDL's game controller layer: SDL maps every known controller to one
// layout by the buttons' places, reads its mapping database and SDL_GAMECONTROLLERCONFIG, and
// sees controllers plugged in and out. No SDL window and no SDL video: Qt stays the toolkit, and
// the controllers' input goes where a key would, to the game's window that is active.

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "play/input_sources.h"

namespace dovavu {

class Gamepads final : public QObject {
  public:
    // Starts SDL's controller subsystem and reads the controllers through 'sources'. Without
    // SDL (a build without it, or SDL failing to start, said once on standard error) nothing
    // happens: the game plays on the keyboard.
    explicit Gamepads(InputSources& sources);
    ~Gamepads() override;
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // How many controllers are open now.
    int open() const;
    // Reads what the controllers did since the last reading, as the poll timer does.
    void poll();

    // Where a controller's input goes now: the level window that is active, the title window or
    // a message box, or nowhere.
    static PadTarget target();

  private:
    struct Pad;
    void rearm();

    InputSources& sources_;
    QTimer poll_;
    std::vector<std::unique_ptr<Pad>> pads_;
    bool started_ = false;
};

// A focus move or a press on the title window or in a message box, as the keyboard does it: Tab,
// Shift+Tab, Enter.
void pressButtonKey(ButtonAction action);

// `dovavu --gamepads`: prints the controllers SDL sees, with whether SDL has a mapping for each
// and its GUID. The program's exit status.
int listGamepads();

}  // namespace dovavu
