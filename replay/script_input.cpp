// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/script_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "replay/program_edge.h"

namespace dovavu {
namespace {

// What a reading saw: the same bytes give the same digest however they were cut into reads
// (FNV-1a over every byte).
struct Digest {
    // An empty script keeps these starting values, so it equals only another reading of no bytes
    // at all.
    std::uint64_t hash = 14695981039346656037ULL;
    std::int64_t length = 0;

    void add(const char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            // The cast stops a byte of 0x80 or above from being sign-extended where char is
            // signed, which would flip the upper bits of the hash. The product wraps modulo 2^64,
            // as unsigned arithmetic does.
            hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ULL;
        }
        length += static_cast<std::int64_t>(n);
    }
    bool operator==(const Digest&) const = default;
};

// "/dev/stdin" is matched by name so that descriptor 0 itself is used, at its present position,
// and nothing is opened that would have to be closed.
bool isStandardInput(const std::string& name) {
    return name.empty() || name == "-" || name == "/dev/stdin";
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the copy's path would begin at the root folder.
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// Up to size bytes from fd: at offset 'at', or from where it stands when 'at' is negative.
ssize_t readSome(int fd, char* into, std::size_t size, off_t at) {
    for (;;) {
        // read() moves the descriptor's own position, pread() leaves it alone, so several readings
        // can share one descriptor, each with its own offset.
        const ssize_t n = at < 0 ? ::read(fd, into, size) : ::pread(fd, into, size, at);
        // Only an interrupted call is repeated; any other failure goes back as -1 with errno still
        // set for the caller's message.
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// write() may take fewer bytes than it is given: if 3000 of 4096 go out, the next round sends the
// remaining 1096 from where it stopped.
bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

struct ScriptInput::Impl {
    std::string name;
    int fd = -1;
    // True only for a descriptor opened here; standard input belongs to the process and stays
    // open.
    bool owned = false;
    bool regular = false;  // read again in place; anything else is played from the copy
    off_t start = 0;       // where a regular file's script starts (standard input may be sought)
    int copy = -1;
    bool checked = false;
    ScriptOutline outline;
    Digest digest;  // what check() read

    // Closing the copy also frees its disk space, as its name is already gone. Readings made by
    // play() use these same descriptors, so they must not outlive this object.
    ~Impl() {
        if (owned) {
            ::close(fd);
        }
        if (copy >= 0) {
            ::close(copy);
        }
    }

    [[noreturn]] void cannotRead(int error) const {
        throw ScriptInputError("cannot read " + name + ": " + reason(error), ExitStatus::BadInput);
    }

    // Unnamed at once, so nothing is left behind however the program ends.
    void makeCopy() {
        const std::string folder = temporaryFolder();
        std::string path = folder + "/dovavu-script-XXXXXX";
        // mkostemp() writes the chosen name over the XXXXXX in place, so path afterwards holds the
        // real name that unlink() needs.
        copy = ::mkostemp(path.data(), O_CLOEXEC);
        if (copy < 0) {
            throw ScriptInputError("cannot make a temporary copy of " + name + " in " +
                                       quoted(folder) + ": " + reason(errno),
                                   ExitStatus::OutputFailed);
        }
        ::unlink(path.c_str());
    }
};

namespace {

// One reading of a checked script, from its start, through its own offset.
class PlayedScript final : public EventSource {
  public:
    // The reader's callback captures this, so the object must stay where it was built.
    PlayedScript(const std::string& name, int fd, off_t start, const Digest& checked,
                 ScriptReader::Lines lines)
        : name_(name),
          fd_(fd),
          at_(start),
          checked_(checked),
          reader_([this](char* into, std::size_t size) { return read(into, size); }, lines) {}

    std::optional<ScriptEvent> next() override {
        std::optional<ScriptEvent> event;
        try {
            // Only ScriptError is translated below; the ScriptInputError and ScriptChanged that
            // read() throws pass through unchanged.
            event = reader_.next();
        } catch (const ScriptError& error) {  // every line read when it was checked
            changed(error.what());
        }
        // The comparison comes before the return, so a script that differs throws here instead of
        // handing out its quit event.
        if (!event || event->kind == ScriptEvent::Kind::Quit) {
            finish();
        }
        return event;
    }

  private:
    std::size_t read(char* into, std::size_t size) {
        const ssize_t n = readSome(fd_, into, size, at_);
        if (n < 0) {
            throw ScriptInputError("cannot read " + name_ + " again: " + reason(errno),
                                   ExitStatus::BadInput);
        }
        at_ += n;
        seen_.add(into, static_cast<std::size_t>(n));
        // Checked on every read, so a file that keeps growing cannot hold finish() in its loop for
        // ever.
        if (seen_.length > checked_.length) {
            changed("it is longer than the " + std::to_string(checked_.length) + " bytes checked");
        }
        return static_cast<std::size_t>(n);
    }

    // The play ends here: what the reader has not read yet is read too, so that the whole
    // script is compared with the one checked.
    void finish() {
        // next() may be called again after the end or a quit line; the comparison is done only
        // once.
        if (finished_) {
            return;
        }
        finished_ = true;
        std::vector<char> rest(64 * 1024);
        // The bytes themselves are dropped: read() has already added them to seen_ and moved at_
        // on.
        while (read(rest.data(), rest.size()) > 0) {
        }
        // A longer script has already thrown in read(), so this catches a shorter one, such as 480
        // bytes where 500 were checked.
        if (seen_.length != checked_.length) {
            changed("it has " + std::to_string(seen_.length) + " bytes, not the " +
                    std::to_string(checked_.length) + " checked");
        }
        if (seen_ != checked_) {
            changed("its bytes are not the ones checked");
        }
    }

    [[noreturn]] void changed(const std::string& how) const {
        throw ScriptChanged(name_ + " changed after it was checked: " + how);
    }

    // Refers to the name held by the ScriptInput, which therefore has to outlive this reading.
    const std::string& name_;
    int fd_;
    off_t at_;
    Digest checked_;
    Digest seen_;
    bool finished_ = false;
    // Declared last, so that the members its callback uses are built before it.
    ScriptReader reader_;
};

}  // namespace

ScriptInput::ScriptInput(const std::string& name, const std::string& what)
    : impl_(std::make_unique<Impl>()) {
    Impl& in = *impl_;
    if (isStandardInput(name)) {
        in.name = "the " + what + " from standard input";
        in.fd = STDIN_FILENO;
    } else {
        in.name = "the " + what + " " + quoted(name);
        in.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (in.fd < 0) {
            in.cannotRead(errno);
        }
        // Set only once open() has succeeded, so the destructor never closes -1.
        in.owned = true;
    }
    struct stat info {};
    if (::fstat(in.fd, &info) != 0) {
        in.cannotRead(errno);
    }
    in.regular = S_ISREG(info.st_mode);
    if (in.regular) {
        // A file just opened gives 0. Redirected standard input may already have been read in
        // part: if 100 bytes are gone, the script starts at 100 for the check and for each play. A
        // pipe cannot be sought, hence the test for a regular file.
        in.start = ::lseek(in.fd, 0, SEEK_CUR);
        if (in.start < 0) {
            in.cannotRead(errno);
        }
    }
}

ScriptInput::~ScriptInput() = default;

std::string ScriptInput::check() {
    Impl& in = *impl_;
    if (in.checked) {
        throw std::logic_error("a script is checked once");
    }
    if (!in.regular) {
        in.makeCopy();
    }
    Digest seen;
    ScriptReader reader([&in, &seen](char* into, std::size_t size) {
        // seen.length doubles as the read offset, counted from start; -1 makes readSome() take a
        // pipe's next bytes in sequence.
        const ssize_t n = readSome(in.fd, into, size, in.regular ? in.start + seen.length : -1);
        if (n < 0) {
            in.cannotRead(errno);
        }
        if (!in.regular) {
            // Tested before writing, so the copy never exceeds the limit: exactly 64 MiB is
            // accepted, one byte more throws.
            if (seen.length + n > kMaxPipedScriptBytes) {
                throw ScriptInputError(
                    in.name + " is longer than " + std::to_string(kMaxPipedScriptBytes >> 20) +
                        " MiB, the most that is kept of a script that is not a file: give it as a "
                        "file",
                    ExitStatus::BadInput);
            }
            if (!writeAll(in.copy, into, static_cast<std::size_t>(n))) {
                throw ScriptInputError("cannot keep a copy of " + in.name + " in " +
                                           quoted(temporaryFolder()) + ": " + reason(errno),
                                       ExitStatus::OutputFailed);
            }
        }
        seen.add(into, static_cast<std::size_t>(n));
        return static_cast<std::size_t>(n);
    });
    // Events are not kept, only what the outline draws from them. A bad line throws out of this
    // loop, which leaves checked false, and play() then refuses.
    while (const auto event = reader.next()) {
        in.outline.add(*event);
    }
    in.digest = seen;
    in.checked = true;
    return reader.recordedBy();
}

std::unique_ptr<EventSource> ScriptInput::play(ScriptReader::Lines lines) {
    const Impl& in = *impl_;
    if (!in.checked) {
        throw std::logic_error("a script is played only once it is checked");
    }
    // The copy holds only the script's own bytes, so it starts at 0. It needs no rewinding after
    // check() wrote it, because PlayedScript reads by explicit offset.
    return in.regular ? std::make_unique<PlayedScript>(in.name, in.fd, in.start, in.digest, lines)
                      : std::make_unique<PlayedScript>(in.name, in.copy, 0, in.digest, lines);
}

// Filled in by check(); before that it holds only its defaults.
const ScriptOutline& ScriptInput::outline() const {
    return impl_->outline;
}

const std::string& ScriptInput::name() const {
    return impl_->name;
}

}  // namespace dovavu
