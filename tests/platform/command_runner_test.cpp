/*
 * Checks how command texts reach the host: through the shell when COMSPEC is unset, otherwise
 * through the processor it names. Commands leave their results in files of a scratch folder, and
 * the tests read these after run() returns, which also shows that it waited. EnvSetting objects
 * change the environment of the test process for a scope, and must exist before run() is called,
 * because the child inherits from it.
 */
#include "platform/command_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace ranklist::platform {
namespace {

using ranklist::testing::readFile;
using ranklist::testing::ScratchDir;
using ranklist::testing::writeFile;

// Sets or unsets one environment variable for a test and restores it after.
class EnvSetting {
 public:
  EnvSetting(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before the change, since setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that was unset is unset again, not left empty. Locals are destroyed in reverse
  // order, so nested settings of one name would unwind correctly.
  ~EnvSetting() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Handed to run() so that a failure can be checked for carrying its caller's location.
constexpr Location kHere{9, 0x21};

TEST(HostCommandRunner, RunsThroughTheShellAndWaitsForTheEnd) {
  ScratchDir dir;
  EnvSetting comspec("COMSPEC", std::nullopt);
  auto runner = makeHostCommandRunner(dir.path());
  // The file is written only after some work, so a runner that did not wait
  // would find it missing or short; the status 3 is ignored.
  const std::string file = dir / "out";
  runner->run(
      "i=0; while [ $i -lt 3000 ]; do i=$((i+1)); done; echo \"$i done\" > '" + file + "'; exit 3",
      kHere);
  EXPECT_EQ(readFile(file), "3000 done\n");
}

TEST(HostCommandRunner, TextsOverTheLimitAreRefusedWithoutRunning) {
  ScratchDir dir;
  EnvSetting comspec("COMSPEC", std::nullopt);
  auto runner = makeHostCommandRunner(dir.path());
  // "echo > 'FILE' #xxx...": a command of exactly the given length that creates FILE.
  auto command = [&](const std::string& name, std::size_t length) {
    // The # starts a shell comment, so the filler changes the length and nothing else. The text
    // before it must be shorter than the requested length, because the subtraction is unsigned.
    std::string text = "echo > '" + (dir / name) + "' #";
    return text + std::string(length - text.size(), 'x');
  };
  runner->run(command("at-limit", kMaxCommandText), kHere);
  EXPECT_TRUE(std::filesystem::exists(dir / "at-limit"));
  try {
    runner->run(command("over-limit", kMaxCommandText + 1), kHere);
    ADD_FAILURE() << "a text of 125 characters ran";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
    EXPECT_EQ(failure.location(), kHere);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "over-limit"));
}

// The limit is the runner's rule, not the host's: a test's fake meets it too.
TEST(CommandRunner, EveryRunnerRefusesTextsOverTheLimit) {
  ranklist::testing::FakeCommandRunner fake;
  const std::string atLimit(kMaxCommandText, 'x');
  fake.run(atLimit, kHere);
  EXPECT_RUN_FAILURE(fake.run(atLimit + "y", kHere), FailureCode::kIllegalFunctionCall);
  // The refused text is absent from the list, so the limit is checked before a command is
  // recorded.
  EXPECT_EQ(fake.commands, std::vector<std::string>{atLimit});
}

TEST(HostCommandRunner, ComspecGetsSlashCAndTheWholeText) {
  ScratchDir dir;
  // The script puts each argument in angle brackets, so the result shows where arguments begin and
  // end: exactly two, with the command's blanks unsplit.
  writeFile(dir / "proc", "#!/bin/sh\nprintf '<%s>' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  std::filesystem::permissions(dir / "proc", std::filesystem::perms::owner_all);
  EnvSetting comspec("COMSPEC", dir / "proc");
  makeHostCommandRunner(dir.path())->run("QSORT USERTEMP.PRN /-16:5", kHere);
  EXPECT_EQ(readFile(dir / "args"), "</C><QSORT USERTEMP.PRN /-16:5>");
}

TEST(HostCommandRunner, AProcessorThatCannotStartIsAnIllegalFunctionCall) {
  ScratchDir dir;
  writeFile(dir / "plain", "#!/bin/sh\necho never\n");  // no execute bit, even for root
  std::filesystem::permissions(
      dir / "plain", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // This file may be executed but has no "#!" line, so the system cannot start it as a program,
  // and it must not be run as a shell script instead.
  writeFile(dir / "notaprogram", "just some text\n");
  std::filesystem::permissions(dir / "notaprogram", std::filesystem::perms::owner_all);
  std::filesystem::create_directory(dir / "folder");
  const std::vector<std::string> processors = {
      dir / "missing", dir / "plain", dir / "notaprogram", dir / "folder", "no-such-processor", ""};
  for (const std::string& processor : processors) {
    SCOPED_TRACE("COMSPEC=" + processor);
    EnvSetting comspec("COMSPEC", processor);
    try {
      makeHostCommandRunner(dir.path())->run("echo ran > '" + (dir / "ran") + "'", kHere);
      ADD_FAILURE() << "the command ran";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
      EXPECT_EQ(failure.location(), kHere);
    }
    // No file means that the command did not fall back to another shell either.
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
  }
}

TEST(HostCommandRunner, TheProgramFolderEndsTheChildsPath) {
  struct Case {
    std::optional<std::string> path;
    std::string childPath;  // before ":" and the program folder
  };
  // The program folder goes last, so programs found in the earlier folders win. With PATH unset, a
  // default list takes its place.
  const std::vector<Case> cases = {
      {"/usr/bin:/bin", "/usr/bin:/bin"},
      {"/bin", "/bin"},
      {std::nullopt, "/usr/local/bin:/usr/bin:/bin"},
      {"", ""},  // an empty PATH (the current folder) stays so
  };
  ScratchDir dir;
  // The blank in the name shows that the folder reaches the child's PATH in one piece.
  const std::string programFolder = dir / "program folder";
  EnvSetting comspec("COMSPEC", std::nullopt);
  EnvSetting probe("RANKLIST_PROBE", "inherited");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.value_or("(unset)"));
    EnvSetting path("PATH", c.path);
    makeHostCommandRunner(programFolder)
        ->run("echo \"$PATH|$RANKLIST_PROBE\" > '" + (dir / "env") + "'", kHere);
    EXPECT_EQ(readFile(dir / "env"), c.childPath + ":" + programFolder + "|inherited\n");
    // Only the child's PATH gets the folder.
    const char* own = std::getenv("PATH");
    // Comparing optionals keeps an unset PATH distinct from an empty one.
    EXPECT_EQ(own ? std::optional<std::string>(own) : std::nullopt, c.path);
  }
}

}  // namespace
}  // namespace ranklist::platform
