#pragma once
// The program: one fixed sequence of steps, run once.

#include <optional>

#include "bulletin/page_and_data.h"
#include "history/night_history.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/file_table.h"
#include "platform/screen.h"
#include "runtime/run_notes.h"

namespace ranklist::app {

// Waits for the folder's lock (on RANKLIST.CFG), loads the configuration, shows the banner, scans
// the user file, builds the three rankings, writes the bulletin (and the page and data that
// `extra` asks for, and the history `history` names) and closes every file. Each step is handed
// what it uses; what it makes is passed on from here. Any failure propagates as RunFailure; nothing
// here catches it. The steps note in `notes` what a diagnosis of a failure needs.
void runBulletinGenerator(platform::FileTable& files, platform::Screen& screen,
                          platform::Clock& clock, platform::CommandRunner& commands,
                          const bulletin::ExtraFiles& extra,
                          const std::optional<history::HistoryRequest>& history, RunNotes& notes);

}  // namespace ranklist::app
