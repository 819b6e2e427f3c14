// The path pipe end to end inside one process: the server on a scratch socket and the
// second start's client, plus raw clients that misbehave.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "shell/app/local_socket.h"
#include "shell/app/path_pipe_client.h"
#include "shell/app/path_pipe_message.h"
#include "shell/app/path_pipe_server.h"
#include "tests/support/scratch_folder.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr PathPipeClientTiming kQuickClient{1ms, 5ms, 20};

class PathPipeTest : public ::testing::Test {
 protected:
  PathPipeServer::Options Options(uid_t allowedUid = static_cast<uid_t>(-1)) {
    PathPipeServer::Options options;
    options.socketPath = socket_;
    options.allowedUid = allowedUid;
    options.clientTimeout = 300ms;
    return options;
  }

  PathPipeServer::PathHandler Collector() {
    return [this](const std::wstring& path) {
      std::lock_guard lock(mutex_);
      received_.push_back(path);
      arrived_.notify_all();
    };
  }

  // The paths received once count have arrived or the wait ran out.
  std::vector<std::wstring> WaitForPaths(std::size_t count, std::chrono::milliseconds wait = 3s) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, wait, [&] { return received_.size() >= count; });
    return received_;
  }

  PathHandOver Send(const std::wstring& path) {
    return HandPathToRunningCopy(L"\"" + path + L"\"", socket_, kQuickClient);
  }

  std::wstring Mailbox(const std::string& name) {
    return platform::Utf8ToWide((scratch_.path() / name).string());
  }

  testsupport::ScratchFolder scratch_;
  fs::path socket_ = scratch_.path() / "mypipe";
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::wstring> received_;
};

TEST_F(PathPipeTest, LongPathWithBlanksArrivesWholeAsOnePath) {
  PathPipeServer server(Options());
  ASSERT_TRUE(server.Start(Collector()));
  // Far beyond one 1024-byte read: it must not be cut or split into several paths.
  const std::wstring path = Mailbox(std::string(1500, 'd') + "/my mail \u00e9t\u00e9.PST");
  EXPECT_EQ(Send(path), PathHandOver::kSent);
  EXPECT_EQ(WaitForPaths(1), std::vector<std::wstring>{path});
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(WaitForPaths(2, 0ms).size(), 1u);
}

TEST_F(PathPipeTest, SuccessiveClientsAreServedInTurnAndOtherFilesAreIgnored) {
  fs::create_directory(scratch_.path() / "mail folder");
  PathPipeServer server(Options());
  ASSERT_TRUE(server.Start(Collector()));
  EXPECT_EQ(Send(Mailbox("photo.jpg")), PathHandOver::kSent);
  EXPECT_EQ(Send(Mailbox("a.pst")), PathHandOver::kSent);
  EXPECT_EQ(Send(Mailbox("mail folder")), PathHandOver::kSent);
  EXPECT_EQ(WaitForPaths(2), (std::vector<std::wstring>{Mailbox("a.pst"), Mailbox("mail folder")}));
}

TEST_F(PathPipeTest, ClientSendsNothingWithoutALeadingQuoteOrWithoutAServer) {
  EXPECT_EQ(HandPathToRunningCopy(L"/x/a.pst", socket_, kQuickClient), PathHandOver::kNothingToSend);
  EXPECT_EQ(HandPathToRunningCopy(L"", socket_, kQuickClient), PathHandOver::kNothingToSend);
  EXPECT_EQ(HandPathToRunningCopy(L"\"" + std::wstring(kMaxPathMessageBytes, L'a') + L"\"", socket_,
                                  kQuickClient),
            PathHandOver::kNothingToSend);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Send(Mailbox("a.pst")), PathHandOver::kNoServer);
  // Every try waits after its failure.
  EXPECT_GE(std::chrono::steady_clock::now() - started, kQuickClient.retryWait * kQuickClient.tries);
}

TEST_F(PathPipeTest, SilentAndOversizedClientsAreDroppedAndTheNextClientIsServed) {
  PathPipeServer server(Options());
  ASSERT_TRUE(server.Start(Collector()));
  platform::UniqueFd silent = localsocket::Connect(socket_);
  ASSERT_TRUE(silent.IsOpen());

  platform::UniqueFd flood = localsocket::Connect(socket_);
  ASSERT_TRUE(flood.IsOpen());
  const std::string tooLong = *EncodePathMessage(std::wstring(kMaxPathMessageBytes / 2, L'a')) + "b.pst";
  std::thread writer([&] {
    localsocket::SendAll(flood.Get(), tooLong);
    ::shutdown(flood.Get(), SHUT_WR);
  });

  EXPECT_EQ(Send(Mailbox("after.ost")), PathHandOver::kSent);
  EXPECT_EQ(WaitForPaths(1), std::vector<std::wstring>{Mailbox("after.ost")});
  writer.join();
  // The server closes the silent connection once its time-out has passed.
  const localsocket::Received rest = localsocket::ReceiveUntilClosed(silent.Get(), 16, 10s, -1);
  EXPECT_EQ(rest.end, localsocket::ReceiveEnd::kClosed);
}

// The descriptors this process holds open.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(PathPipeTest, SlowAndIdleClientsDoNotHoldUpAnotherPath) {
  // Served one after another with the usual time-out, 40 slow clients would hold the path up
  // for 80 s, and 3,000 idle ones for ever.
  struct Crowd {
    const char* name;
    int slowClients;  // send one byte, then nothing
    int idleClients;  // send nothing
  };
  const Crowd crowds[] = {{"slow", 40, 0}, {"idle", 0, 3000}, {"both", 40, 3000}};
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur < 4096 && limit.rlim_max >= 4096) {
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  if (limit.rlim_cur < 4096) GTEST_SKIP() << "needs 4096 open files, the limit is " << limit.rlim_cur;

  for (const Crowd& crowd : crowds) {
    SCOPED_TRACE(crowd.name);
    PathPipeServer::Options options = Options();
    options.clientTimeout = 2s;
    options.maxClients = 16;
    PathPipeServer server(options);
    ASSERT_TRUE(server.Start(Collector()));
    const std::size_t before = OpenDescriptors();
    std::vector<platform::UniqueFd> crowdSockets;
    for (int i = 0; i < crowd.slowClients + crowd.idleClients; ++i) {
      crowdSockets.push_back(localsocket::Connect(socket_));
      ASSERT_TRUE(crowdSockets.back().IsOpen()) << i;
      if (i < crowd.slowClients) localsocket::SendAll(crowdSockets.back().Get(), "x");
    }
    const std::wstring path = Mailbox(std::string(crowd.name) + ".pst");
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(path), PathHandOver::kSent);
    EXPECT_EQ(WaitForPaths(1, 60s), std::vector<std::wstring>{path});
    // Generous for a loaded machine, far below one client's time-out times the crowd.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
    EXPECT_LE(OpenDescriptors(), before + crowdSockets.size() + options.maxClients + 1);
    server.Stop();
    std::lock_guard lock(mutex_);
    received_.clear();
  }
}

TEST_F(PathPipeTest, ClientOfAnotherUserIsRefused) {
  // The peer check with the server expecting another user than the client's.
  PathPipeServer server(Options(::geteuid() + 1));
  ASSERT_TRUE(server.Start(Collector()));
  // The server may close the connection before the client has written: only what arrives
  // counts.
  Send(Mailbox("a.pst"));
  EXPECT_TRUE(WaitForPaths(1, 300ms).empty());
}

TEST_F(PathPipeTest, ClientRunningAsAnotherRealUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  PathPipeServer server(Options());
  ASSERT_TRUE(server.Start(Collector()));
  // Let the other user reach the socket, so that only the peer check stands in its way.
  fs::permissions(scratch_.path(), fs::perms::all);
  fs::permissions(socket_, fs::perms::all);
  const std::string foreignMessage = *EncodePathMessage(Mailbox("foreign.pst"));
  const pid_t child = ::fork();
  if (child == 0) {
    bool connected = false;
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      platform::UniqueFd socket = localsocket::Connect(socket_);
      connected = socket.IsOpen();
      // The write may fail when the server has already refused the peer.
      if (connected) localsocket::SendAll(socket.Get(), foreignMessage);
    }
    ::_exit(connected ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not connect";
  // Clients are served in turn: the foreign one was refused before this one arrives.
  EXPECT_EQ(Send(Mailbox("own.pst")), PathHandOver::kSent);
  EXPECT_EQ(WaitForPaths(1), std::vector<std::wstring>{Mailbox("own.pst")});
}

TEST_F(PathPipeTest, StopEndsAtOnceEvenWhileAClientSaysNothing) {
  PathPipeServer::Options options = Options();
  options.clientTimeout = 60s;
  PathPipeServer server(options);
  ASSERT_TRUE(server.Start(Collector()));
  EXPECT_FALSE(server.Start(Collector()));  // already running
  platform::UniqueFd silent = localsocket::Connect(socket_);
  ASSERT_TRUE(silent.IsOpen());
  std::this_thread::sleep_for(50ms);
  const auto started = std::chrono::steady_clock::now();
  server.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(fs::exists(socket_));
  server.Stop();
}

TEST_F(PathPipeTest, StaleSocketIsReplacedButALiveServerKeepsItsPipe) {
  localsocket::Listen(socket_);  // closed at once: the file stays behind without a listener
  ASSERT_TRUE(fs::exists(socket_));
  PathPipeServer server(Options());
  ASSERT_TRUE(server.Start(Collector()));
  PathPipeServer intruder(Options());
  EXPECT_FALSE(intruder.Start(Collector()));
  EXPECT_EQ(Send(Mailbox("a.pst")), PathHandOver::kSent);
  EXPECT_EQ(WaitForPaths(1), std::vector<std::wstring>{Mailbox("a.pst")});
}

TEST_F(PathPipeTest, SocketPathTooLongForAnAddressFailsToStart) {
  PathPipeServer::Options options = Options();
  options.socketPath = scratch_.path() / std::string(120, 's');
  PathPipeServer server(options);
  EXPECT_FALSE(server.Start(Collector()));
  EXPECT_FALSE(server.IsRunning());
}

}  // namespace
