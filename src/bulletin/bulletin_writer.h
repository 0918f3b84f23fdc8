#pragma once
// The Top User Bulletin: the plain file, the colour file and the screen copy.

namespace ranklist {
struct Run;
}

namespace ranklist::bulletin {

// Clears the screen, opens the plain bulletin on number 1 and the colour one
// on number 2, and writes the bulletin to both and to the screen.
void writeBulletin(Run& run);

}  // namespace ranklist::bulletin
