// SPDX-License-Identifier: GPL-3.0-or-later
// A controller for trying the game's controller input by hand, with no controller: preloaded
// into the game, it plugs SDL's virtual controller in once the game has started SDL and plays
// the steps of a file on it, noting on standard error when each went in and, for a step marked
// *, how long until the game's recording gained its line: the time from a press to the level's
// handling of it. Not part of the game, nor of its tests.
//
//   DOVAVU_PAD_STEPS=steps.txt DOVAVU_PAD_RECORD=play.txt
//   LD_PRELOAD=build-rel/bench/libvirtual_pad_preload.so build-rel/bin/dovavu --record play.txt
//
// A step is "WAIT CONTROL" (milliseconds after the step before it, and up to 10 ms more): a+ / a-
// press and let go of A (b, x, back, start, left, right, up, down likewise), lx=V and ly=V push the
// left stick to V
// (-1 to 1), "end" unplugs the controller.

#include <SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long long fileSize(const char* path) {
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

int buttonNamed(const std::string& name) {
    static const std::pair<const char*, SDL_GameControllerButton> kButtons[] = {
        {"a", SDL_CONTROLLER_BUTTON_A},
        {"b", SDL_CONTROLLER_BUTTON_B},
        {"x", SDL_CONTROLLER_BUTTON_X},
        {"back", SDL_CONTROLLER_BUTTON_BACK},
        {"start", SDL_CONTROLLER_BUTTON_START},
        {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
        {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
        {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    };
    for (const auto& [text, button] : kButtons) {
        if (name == text) {
            return button;
        }
    }
    return -1;
}

void play(std::string stepsPath) {
    const char* record = std::getenv("DOVAVU_PAD_RECORD");
    while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Dovavu virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (pad == nullptr) {
        std::fprintf(stderr, "pad: cannot plug in: %s\n", SDL_GetError());
        return;
    }
    const Clock::time_point start = Clock::now();
    std::fprintf(stderr, "pad: plugged in\n");
    // Each step a random part of a tick late, so that the presses do not keep in step with the
    // game's reading of the controller.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> jitterUs(0, 9999);
    std::ifstream steps(stepsPath);
    std::string line;
    while (std::getline(steps, line)) {
        std::istringstream words(line);
        int wait = 0;
        std::string step;
        std::string mark;
        if (!(words >> wait >> step)) {
            continue;
        }
        words >> mark;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait) +
                                    std::chrono::microseconds(jitterUs(random)));
        if (step == "end") {
            break;
        }
        const long long before = fileSize(record);
        const Clock::time_point pressed = Clock::now();
        if (step.rfind("lx=", 0) == 0 || step.rfind("ly=", 0) == 0) {
            SDL_JoystickSetVirtualAxis(
                pad, step[1] == 'x' ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY,
                static_cast<Sint16>(std::stod(step.substr(3)) * 32767));
        } else {
            const int button = buttonNamed(step.substr(0, step.size() - 1));
            if (button < 0) {
                std::fprintf(stderr, "pad: no such step: %s\n", line.c_str());
                continue;
            }
            SDL_JoystickSetVirtualButton(pad, button, step.back() == '+' ? 1 : 0);
        }
        if (mark == "*" && record != nullptr) {
            while (fileSize(record) == before && msSince(pressed) < 1000) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            std::fprintf(stderr, "pad: %9.1f ms %-8s recorded after %.2f ms\n", msSince(start),
                         step.c_str(), msSince(pressed));
        } else {
            std::fprintf(stderr, "pad: %9.1f ms %s\n", msSince(start), step.c_str());
        }
    }
    std::fprintf(stderr, "pad: unplugged\n");
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
}

[[gnu::constructor]] void startPad() {
    if (const char* steps = std::getenv("DOVAVU_PAD_STEPS")) {
        std::thread(play, std::string(steps)).detach();
    }
}

}  // namespace
