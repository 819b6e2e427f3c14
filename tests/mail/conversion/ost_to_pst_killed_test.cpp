// OST to PST killed with SIGKILL while the writer tool runs: the writer ends with it, what
// the run left aside goes while the writer is still a zombie, and the next start deletes
// the work folder that the killed run left behind.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "mail/conversion/ost_to_pst.h"
#include "mail/helpers/work_folder.h"
#include "platform/aside_file.h"
#include "platform/process_liveness.h"
#include "tests/mail/support/scratch_runtime_folder.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first child that the main thread of process pid started; 0 when none runs.
pid_t FirstChildOf(pid_t pid) {
  const std::string task = std::to_string(pid);
  pid_t child = 0;
  std::ifstream("/proc/" + task + "/task/" + task + "/children") >> child;
  return child;
}

// The name of the program that process pid runs.
std::string ProgramNameOf(pid_t pid) {
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
  return name;
}

struct KilledRun {
  pid_t converter = 0;
  pid_t writer = 0;
};

// Starts the conversion in a child process and kills it as soon as its writer runs (the
// writer then belongs to this process, which takes in orphans); a
// conversion that ends before its writer was seen is tried again.
KilledRun KillWhileTheWriterRuns(const fs::path& source, const fs::path& output) {
  const fs::path writer = PST_WRITER_TOOL;
  for (int attempt = 0; attempt < 10; ++attempt) {
    const pid_t converter = ::fork();
    if (converter == 0) {
      brantic::ConvertOstToPst(source, output, writer, writer.parent_path() / "seed_empty.pst", 0, true, nullptr);
      ::_exit(0);
    }
    if (converter < 0) return {};
    for (;;) {
      if (const pid_t child = FirstChildOf(converter); child != 0 && ProgramNameOf(child) == "pst_writer") {
        ::kill(converter, SIGKILL);
        ::waitpid(converter, nullptr, 0);
        return {converter, child};
      }
      if (::waitpid(converter, nullptr, WNOHANG) == converter) break;
      std::this_thread::sleep_for(100us);
    }
  }
  return {};
}

TEST(OstToPstKilled, TheWriterEndsAndTheNextStartDeletesTheWorkFolder) {
  testsupport::ScratchRuntimeFolder runtime;
  const fs::path source = fs::path(TAMBLET_FIXTURE_DIR) / "pstextractortest@outlook.com.ost";
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const KilledRun run = KillWhileTheWriterRuns(source, runtime.path() / "converted.pst");
  ASSERT_NE(run.writer, 0) << "the writer was never seen running";
  // Until it is reaped the ended writer is a zombie, which no longer runs: what the killed
  // run left aside goes at once.
  siginfo_t ended{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(run.writer), &ended, WEXITED | WNOWAIT), 0);
  platform::RemoveStaleAsideFiles(runtime.path());
  for (const auto& entry : fs::directory_iterator(runtime.path())) {
    const pid_t owner = platform::AsideNameOwner(entry.path().filename().string());
    EXPECT_TRUE(owner != run.writer && owner != run.converter) << entry.path();
  }
  int status = 0;
  EXPECT_EQ(::waitpid(run.writer, &status, 0), run.writer);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer outlived the killed conversion";

  fs::path leftovers;
  for (const auto& entry : fs::directory_iterator(runtime.PrivateFolder() / "Quillfen")) {
    if (platform::OwnerOfTag(entry.path().filename().native()).pid == run.converter) leftovers = entry.path();
  }
  ASSERT_FALSE(leftovers.empty()) << "no work folder of the killed conversion";
  EXPECT_TRUE(fs::exists(leftovers / "tarnwell" / "manifest.json"));
  EXPECT_GE(RemoveWorkFoldersOfEndedProcesses(), 1u);
  EXPECT_FALSE(fs::exists(leftovers));
}

}  // namespace
