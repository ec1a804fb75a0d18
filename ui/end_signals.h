// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The signals that end a desktop program from outside (SIGTERM at logout, SIGINT from a
// terminal, SIGHUP when the terminal goes): heard in the event loop, not in the handler, so that
// the game ends as if its window had been closed, with its recording and trace written out.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace dovavu {

class EndSignals final : public QObject {
  public:
    // Until destroyed, each of the signals calls 'end' from the event loop.
    explicit EndSignals(std::function<void()> end);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

  private:
    std::function<void()> end_;
    QSocketNotifier* heard_ = nullptr;
};

}  // namespace dovavu
