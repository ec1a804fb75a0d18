// SPDX-License-Identifier: GPL-3.0-or-later
// Linked with every object of one layer's library and only the layers below it: the build fails
// with an undefined reference where a layer calls into a layer above.
int main() {
    return 0;
}
