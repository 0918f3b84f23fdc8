#pragma once
// The program: one fixed sequence of steps, run once.

namespace ranklist {
struct Run;
}

namespace ranklist::app {

// Loads the configuration, shows the banner, scans the user file, builds the
// three rankings, writes the bulletin and closes every file. Any failure
// propagates as RunFailure; nothing here catches it.
void runBulletinGenerator(Run& run);

}  // namespace ranklist::app
