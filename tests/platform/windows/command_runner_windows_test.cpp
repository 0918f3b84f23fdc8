// The command runner on Windows: cmd.exe as the processor, COMSPEC quoted with /C, the
// program folder at the end of PATH (so a QSORT.cmd there serves), start failures.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/command_runner.h"
#include "test_support.h"

namespace ranklist::platform {
namespace {

using ranklist::testing::readFile;
using ranklist::testing::ScratchDir;
using ranklist::testing::writeFile;

constexpr Location kHere{9, 0x21};

// Sets or removes one environment variable for a test and restores it after.
class EnvSetting {
 public:
  EnvSetting(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
    wchar_t old[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, old, 32768);
    if (length > 0 && length < 32768) old_ = std::wstring(old, length);
    ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~EnvSetting() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

// Runs the test in `dir`, so that commands name their files relatively (short, whatever
// the temporary folder's path).
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(WindowsCommandRunner, WithoutComspecCmdFromTheSystemFolderRunsTheTextAndIsWaitedFor) {
  ScratchDir dir;
  InFolder here(dir.path());
  EnvSetting comspec(L"COMSPEC", std::nullopt);
  auto runner = makeHostCommandRunner(dir.path());
  // "ver" first: a runner that did not wait would find the file missing; the status 3 of the
  // command is ignored.
  runner->run("ver >nul& echo done>out.txt& exit 3", kHere);
  EXPECT_EQ(readFile(dir / "out.txt"), "done\r\n");
}

TEST(WindowsCommandRunner, ComspecIsRunWithSlashCAndTheWholeText) {
  ScratchDir dir;
  InFolder here(dir.path());
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  EnvSetting comspec(L"COMSPEC", std::wstring(system, length) + L"\\cmd.exe");
  auto runner = makeHostCommandRunner(dir.path());
  runner->run("echo a  b>out.txt", kHere);
  EXPECT_EQ(readFile(dir / "out.txt"), "a  b\r\n");
}

TEST(WindowsCommandRunner, TheProgramFolderEndsPathSoABundledSorterServes) {
  ScratchDir dir;
  InFolder here(dir.path());
  std::filesystem::create_directory(dir / "bin");
  writeFile(dir / "bin/QSORT.cmd", "@echo %*> args.txt\r\n");
  EnvSetting path(L"PATH", L"C:\\windows\\system32");
  EnvSetting comspec(L"COMSPEC", std::nullopt);
  auto runner = makeHostCommandRunner(dir / "bin");
  runner->run("QSORT USERTEMP.PRN /-1:5", kHere);
  EXPECT_EQ(readFile(dir / "args.txt"), "USERTEMP.PRN /-1:5\r\n");
}

TEST(WindowsCommandRunner, AComspecThatCannotStartIsAnIllegalFunctionCall) {
  ScratchDir dir;
  InFolder here(dir.path());
  EnvSetting comspec(L"COMSPEC", L"C:\\NOWHERE\\CMD.EXE");
  auto runner = makeHostCommandRunner(dir.path());
  EXPECT_RUN_FAILURE(runner->run("echo x> out.txt", kHere), FailureCode::kIllegalFunctionCall);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

}  // namespace
}  // namespace ranklist::platform
