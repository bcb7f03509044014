// zorbly-icon FILE [SIZE]: draws the game's desktop icon at build time.
#include <iostream>
#include <string>

#include "app/GameIcon.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: zorbly-icon FILE [SIZE]" << std::endl;
        return 2;
    }
    const int size = argc == 3 ? std::stoi(argv[2]) : 256;
    return app::WriteGameIcon(argv[1], size) ? 0 : 1;
}
