// SPDX-License-Identifier: GPL-3.0-or-later
// remote_keys: types keys into GNOME's compositor, as a player's keyboard would, through its
// remote desktop interface on the session bus. A remote desktop session lives as long as the
// connection that made it, so one program holds it for the whole play and reads what to type
// from standard input, one command a line:
//   press KEY[+KEY...]   the keys pressed in order and let go in reverse (Alt_L+F4)
//   down KEY, up KEY     one key pressed or let go, for keys held down
// KEY is a keysym name of the table below or a single printable character. Each command is
// answered with "ok" once the compositor has taken it; the session is ready when "ready" is
// written. A mistake in a line or a refused call ends the program with a message and status 1.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kSessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

struct Named {
    const char* name;
    quint32 keysym;
};

// The keys the game and the window manager care about, by their X keysym names.
constexpr Named kKeysyms[] = {
    {"Return", 0xff0d},  {"Left", 0xff51},  {"Right", 0xff53},
    {"Shift_L", 0xffe1}, {"Alt_L", 0xffe9}, {"F4", 0xffc1},
};

std::optional<quint32> keysym(const std::string& name) {
    for (const Named& key : kKeysyms) {
        if (name == key.name) {
            return key.keysym;
        }
    }
    // Printable ASCII characters are their own keysyms.
    if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7f) {
        return static_cast<quint32>(name[0]);
    }
    return std::nullopt;
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "remote_keys: %s\n", message.c_str());
    std::exit(1);
}

// A call that must succeed; its first reply argument.
QVariant call(const QString& path, const QString& interface, const QString& method,
              const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        fail(QStringLiteral("%1.%2 failed: %3")
                 .arg(interface, method, reply.errorMessage())
                 .toStdString());
    }
    return reply.arguments().value(0);
}

class Session {
  public:
    Session() {
        path_ = call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kService,
                     QStringLiteral("CreateSession"))
                    .value<QDBusObjectPath>()
                    .path();
        call(path_, kSessionInterface, QStringLiteral("Start"));
    }

    void key(quint32 keysym, bool pressed) {
        call(path_, kSessionInterface, QStringLiteral("NotifyKeyboardKeysym"),
             {QVariant::fromValue(keysym), pressed});
    }

    void stop() { call(path_, kSessionInterface, QStringLiteral("Stop")); }

  private:
    QString path_;
};

std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;) {
        const auto at = text.find(by, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) {
            return parts;
        }
        from = at + 1;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().isConnected()) {
        fail("no session bus: " +
             QDBusConnection::sessionBus().lastError().message().toStdString());
    }
    // The compositor registers the interface a little after it starts.
    QDeadlineTimer deadline(60'000);
    while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService)) {
        if (deadline.hasExpired()) {
            fail(kService.toStdString() + " did not show up on the session bus within 60 s");
        }
        QThread::msleep(50);
    }
    Session session;
    // The compositor may drop the very first key of a session: one that does nothing.
    session.key(0xffe1, true);
    session.key(0xffe1, false);
    std::cout << "ready" << std::endl;

    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        const auto bad = [&](const std::string& why) {
            fail("line " + std::to_string(number) + " '" + line + "': " + why);
        };
        const auto words = split(line, ' ');
        if (words.size() != 2) {
            bad("expected a command and a key");
        }
        std::vector<quint32> keys;
        for (const std::string& name : split(words[1], '+')) {
            const auto sym = keysym(name);
            if (!sym) {
                bad("unknown key '" + name + "'");
            }
            keys.push_back(*sym);
        }
        if (words[0] == "press") {
            for (const quint32 key : keys) {
                session.key(key, true);
            }
            for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
                session.key(*key, false);
            }
        } else if ((words[0] == "down" || words[0] == "up") && keys.size() == 1) {
            session.key(keys[0], words[0] == "down");
        } else {
            bad("expected press KEY[+KEY...], down KEY or up KEY");
        }
        std::cout << "ok" << std::endl;
    }
    session.stop();
    return 0;
}
