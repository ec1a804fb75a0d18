// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the level needs of pictures: a name to show, and the size a loaded file turns out to have.
// Decoding and finding the files belongs to the window layer.

#include <stdexcept>
#include <string>

namespace dovavu {

// The pictures compiled into the game, shown until a handler loads a file into the image.
enum class BuiltIn { None, Hero, Blib, Key };

struct Picture {
    BuiltIn builtIn = BuiltIn::None;
    std::string file;  // the picture file's name when builtIn is None
    bool operator==(const Picture&) const = default;

    static Picture design(BuiltIn which) { return {which, {}}; }
    static Picture fromFile(std::string name) { return {BuiltIn::None, std::move(name)}; }
};

struct PictureSize {
    int width = 0;  // pixels
    int height = 0;
};

// A picture file that cannot be found or read. The level does not catch it: the game ends.
class PictureError : public std::runtime_error {
  public:
    // file: the name the game asked for; reason: why it cannot be used, naming the file's path.
    PictureError(std::string file, const std::string& reason);
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

class PictureLoader {
  public:
    virtual ~PictureLoader() = default;
    // Reads the named picture file anew; throws PictureError when it cannot.
    virtual PictureSize load(const std::string& file) = 0;
};

}  // namespace dovavu
