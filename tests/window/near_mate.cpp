// The game as it ships, but with the board already at White's mate in one (the scholar's
// mate: 1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6, then Qxf7#), so that a window test can put a finished
// game on the screen with three clicks: "play game as white", h5, f7. It speaks the player's
// language, as the game does.
#include "chess/notation.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/loop.h"
#include "main/platform/platform.h"

int main() {
    brackwell::i18n::start(brackwell::catalogue_root());
    brackwell::name_the_window_for_the_desktop();
    return brackwell::run_program([] {
        for (const char* san : {"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6"}) {
            brackwell::BOARD.push(chess::parse_san(brackwell::BOARD, san));
        }
    });
}
