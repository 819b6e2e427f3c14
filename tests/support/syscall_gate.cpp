/*
 * Runs a body in a forked child whose write-like and rename calls are each held until this process
 * answers them. The child installs a seccomp filter that routes those calls to a user-notification
 * listener. It passes the listener to the parent with SCM_RIGHTS over a socket pair, then waits
 * for a ready byte before running the body. The parent polls the listener, builds a GatedCall from
 * /proc, and asks the decide callback what to do. Depending on the verdict it lets the call run,
 * fails it with an error number, or kills the caller and the child. It reaps everything that ends
 * and stops once the child is reaped and the listener hangs up, or after ten minutes.
 */
#include "tests/support/syscall_gate.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

namespace testsupport {
namespace {

// Calls that take the written file's descriptor first.
constexpr long kWriteCalls[] = {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2, SYS_sendfile};
// For these calls the target is not the first argument, so Describe handles them separately.
constexpr long kOtherCalls[] = {SYS_copy_file_range, SYS_rename, SYS_renameat, SYS_renameat2};

// A seccomp filter that hands the calls above to the listener and allows everything else.
std::vector<sock_filter> GateFilter() {
  // There are ten gated numbers here, so the program is 3 + 1 + 2 × 10 + 1 = 25 instructions.
  std::vector<long> gated(std::begin(kWriteCalls), std::end(kWriteCalls));
  gated.insert(gated.end(), std::begin(kOtherCalls), std::end(kOtherCalls));
  std::vector<sock_filter> program;
  program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  // On x86_64 the next instruction is skipped. Calls from any other architecture are allowed
  // ungated, since their numbers differ from the ones tested below.
  program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (const long number : gated) {
    // A match falls through to the notify return; a mismatch skips it and goes to the next
    // comparison.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(number), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  }
  // Any number not listed is allowed.
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return program;
}

// One message over the socket pair: some bytes and room for one descriptor.
struct FdMessage {
  // The iovec points at the caller's buffer, and the control room holds exactly one descriptor.
  FdMessage(void* bytes, std::size_t size) : data{bytes, size} {
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
  }
  // Copying is removed because message points into this object's own data and control members, so
  // a copy would point back into the original.
  FdMessage(const FdMessage&) = delete;
  FdMessage& operator=(const FdMessage&) = delete;

  iovec data;
  // The CMSG macros need the buffer aligned as a cmsghdr.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
};

void SendFd(int socket, int fd) {
  // The descriptor travels with one ordinary data byte.
  char byte = 'f';
  FdMessage sent(&byte, 1);
  cmsghdr* header = CMSG_FIRSTHDR(&sent.message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
  ::sendmsg(socket, &sent.message, 0);
}

// The listener from the child, or -1 with the child's reason for not having one.
int ReceiveFd(int socket, std::string& reason) {
  char text[256] = {};
  FdMessage received(text, sizeof text - 1);
  msghdr& message = received.message;
  // MSG_CMSG_CLOEXEC marks the received listener close-on-exec. A result of 0 or less means the
  // child closed its end first.
  if (::recvmsg(socket, &message, MSG_CMSG_CLOEXEC) <= 0) {
    reason = "the child ended before it set up the gate";
    return -1;
  }
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
      return fd;
    }
  }
  // Without a descriptor, the bytes are the child's failure text. The buffer was zero-filled and
  // read one byte short, so it is NUL-ended.
  reason = text;
  return -1;
}

// The filter is installed before any gated call is made. The body only runs after the parent holds
// the listener and has sent the ready byte.
[[noreturn]] void RunChild(int socket, const std::function<int()>& body) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::vector<sock_filter> filter = GateFilter();
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  int listener = -1;
  // Without NO_NEW_PRIVS an unprivileged process may not install a seccomp filter.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
    listener = static_cast<int>(
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
  }
  // The child exits with 0 after sending its reason; the parent sees no descriptor and reports the
  // gate as unavailable.
  if (listener < 0) {
    const std::string reason = std::string("seccomp user notification unavailable: ") + std::strerror(errno);
    ::send(socket, reason.data(), reason.size(), 0);
    ::_exit(0);
  }
  SendFd(socket, listener);
  ::close(listener);
  char ready = 0;
  // If the parent never sends the ready byte, the child exits with 1 without running the body.
  if (::recv(socket, &ready, 1, 0) != 1) ::_exit(1);
  ::close(socket);
  ::_exit(body());
}

std::string ReadLink(const std::string& link) {
  char target[4096];
  // readlink adds no NUL, so the returned size bounds the text. A failure gives an empty string.
  const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
  return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

// A NUL-ended string in the memory of the process.
std::string ReadString(pid_t pid, std::uint64_t address) {
  // The process is reading its own path argument out of the caller's memory, 256 bytes at a time,
  // up to 4096 bytes. An unreadable address or a failed open gives an empty string.
  const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (memory < 0) return {};
  std::string text;
  char piece[256];
  while (text.size() < 4096) {
    const ssize_t got = ::pread(memory, piece, sizeof piece, static_cast<off_t>(address + text.size()));
    if (got <= 0) break;
    const char* end = static_cast<const char*>(std::memchr(piece, '\0', static_cast<std::size_t>(got)));
    text.append(piece, end != nullptr ? static_cast<std::size_t>(end - piece) : static_cast<std::size_t>(got));
    if (end != nullptr) break;
  }
  ::close(memory);
  return text;
}

// Paths come from the caller's /proc entries while the caller is held in its call.
GatedCall Describe(const seccomp_notif& request) {
  GatedCall call;
  call.pid = static_cast<pid_t>(request.pid);
  const std::string process = "/proc/" + std::to_string(request.pid);
  const long number = request.data.nr;
  const auto* args = request.data.args;
  const auto descriptorPath = [&](std::uint64_t fd) {
    return static_cast<int>(fd) == AT_FDCWD ? ReadLink(process + "/cwd")
                                            : ReadLink(process + "/fd/" + std::to_string(static_cast<int>(fd)));
  };
  if (number == SYS_copy_file_range) {
    // copy_file_range writes to its third argument, the output descriptor.
    call.path = descriptorPath(args[2]);
  } else if (number == SYS_rename || number == SYS_renameat || number == SYS_renameat2) {
    call.kind = GatedCall::Kind::kRename;
    const bool plain = number == SYS_rename;
    // rename takes the new name second; renameat and renameat2 take it fourth, with its folder
    // descriptor third.
    call.path = ReadString(call.pid, plain ? args[1] : args[3]);
    if (!call.path.empty() && call.path.front() != '/') {
      // A relative name is joined to its folder. For example, renameat2 with a folder descriptor
      // linked to /tmp/a and the name "b.tmp" gives "/tmp/a/b.tmp".
      call.path = descriptorPath(plain ? static_cast<std::uint64_t>(AT_FDCWD) : args[2]) + "/" + call.path;
    }
  } else {
    call.path = descriptorPath(args[0]);
  }
  return call;
}

}  // namespace

GatedRun RunGated(const std::function<int()>& body,
                  const std::function<GateVerdict(const GatedCall&)>& decide) {
  GatedRun run;
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    run.unavailableReason = "no socket pair";
    return run;
  }
  // Processes the child starts and leaves behind come to this one, which reaps them, so that
  // the gate sees them end.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(sockets[0]);
    RunChild(sockets[1], body);
  }
  ::close(sockets[1]);
  const int listener = ReceiveFd(sockets[0], run.unavailableReason);
  // The child exits on its own after reporting, so it is reaped here and available stays false.
  if (listener < 0) {
    ::close(sockets[0]);
    ::waitpid(child, nullptr, 0);
    return run;
  }
  run.available = true;
  const char ready = 'r';
  ::send(sockets[0], &ready, 1, MSG_NOSIGNAL);
  ::close(sockets[0]);

  // Once killing is set, every later gated call is killed without asking decide; run.killed
  // records only the first kill.
  bool killing = false;
  bool reaped = false;
  std::set<pid_t> killedPids;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (std::chrono::steady_clock::now() < giveUp) {
    pollfd wait{listener, POLLIN, 0};
    ::poll(&wait, 1, 100);
    if (wait.revents & POLLIN) {
      seccomp_notif request{};
      // A failed receive is skipped, and the loop polls again.
      if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) == 0) {
        const GateVerdict verdict = killing ? GateVerdict::Kill() : decide(Describe(request));
        // A killed call gets no response. Its caller and the child are both sent SIGKILL.
        if (verdict.action == GateVerdict::Action::kKill) {
          if (!killing) run.killed = true;
          killing = true;
          ::kill(static_cast<pid_t>(request.pid), SIGKILL);
          ::kill(child, SIGKILL);
          killedPids.insert(static_cast<pid_t>(request.pid));
        } else {
          seccomp_notif_resp response{};
          response.id = request.id;
          if (verdict.action == GateVerdict::Action::kGoOn) {
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
          } else {
            // The kernel expects a negated error number. For example, Fail(ENOSPC) makes the call
            // return -1 with errno ENOSPC.
            response.error = -verdict.error;
          }
          ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
        }
      }
    }
    int status = 0;
    // As subreaper, this process also collects orphans the child started. Only the child's status
    // is recorded, and exitCode stays -1 when a signal ended it.
    for (pid_t ended; (ended = ::waitpid(-1, &status, WNOHANG)) > 0;) {
      if (ended != child) continue;
      reaped = true;
      if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    // The listener hangs up once no gated process is left.
    if (reaped && (wait.revents & POLLHUP)) break;
  }
  ::close(listener);
  // Killed processes are reaped before the test looks, so that no process id of theirs runs.
  for (const pid_t pid : killedPids) ::waitpid(pid, nullptr, 0);
  // This is reached only when the ten minutes ran out with the child still alive.
  if (!reaped) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return run;
}

bool MadeByThisProgram(const GatedCall& call) {
  const std::string program = ReadLink("/proc/self/exe");
  // An empty link for this program gives false. A process started by the child that runs this same
  // executable also counts as this program.
  return !program.empty() && ReadLink("/proc/" + std::to_string(call.pid) + "/exe") == program;
}

}  // namespace testsupport
