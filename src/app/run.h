#pragma once
// The one run context that every step reads and writes: the configuration,
// the file table, the screen, the clock, the command runner and the three
// ranking tables. Tests build it around a screen model, a fake command runner
// and a fixed clock.

#include "config/configuration.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/file_table.h"
#include "platform/screen.h"
#include "ranking/ranking_table.h"

namespace ranklist {

struct Run {
  Run(platform::FileTable& fileTable, platform::Screen& screenModel, platform::Clock& systemClock,
      platform::CommandRunner& commandRunner)
      : files(fileTable), screen(screenModel), clock(systemClock), commands(commandRunner) {}

  config::Configuration config;
  platform::FileTable& files;
  platform::Screen& screen;
  platform::Clock& clock;
  platform::CommandRunner& commands;
  ranking::RankingTable topCallers;
  ranking::RankingTable topUploaders;
  ranking::RankingTable topDownloaders;
};

}  // namespace ranklist
