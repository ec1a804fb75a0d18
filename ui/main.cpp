// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "ui/game.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return dovavu::runGame();
}
