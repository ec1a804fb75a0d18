// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A controller plugged in from the test's own process: SDL's virtual joystick, of the game
// controller type, so that SDL maps its buttons and axes in the order of its own names.

#include <SDL.h>

namespace dovavu::test {

// The only controllers the tests let SDL see: a real one on the machine is passed over.
inline constexpr Uint16 kVirtualVendor = 0x1209;
inline constexpr Uint16 kVirtualProduct = 0x0d0d;

class VirtualPad {
  public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = kVirtualVendor;
        desc.product_id = kVirtualProduct;
        desc.name = "Dovavu test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        id_ = joystick_ != nullptr ? SDL_JoystickInstanceID(joystick_) : -1;
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, which, down ? 1 : 0);
    }
    // value -1 to 1
    void axis(SDL_GameControllerAxis which, double value) {
        SDL_JoystickSetVirtualAxis(joystick_, which, static_cast<Sint16>(value * 32767));
    }
    void unplug() {
        if (joystick_ == nullptr) {
            return;
        }
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                SDL_JoystickDetachVirtual(i);
            }
        }
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// Only the virtual controllers, with neither udev nor HIDAPI: set before SDL starts.
inline void onlyVirtualPads() {
    qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1");
    qputenv("SDL_JOYSTICK_HIDAPI", "0");
    qputenv("SDL_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT", "0x1209/0x0d0d");
}

}  // namespace dovavu::test
