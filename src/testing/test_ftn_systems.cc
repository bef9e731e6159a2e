/*
 * Lays out two mirrored mail systems and carries echomail between them by running the real
 * crashmail and binkd as child processes. Carry chains the steps: SCAN in the sending tree, a
 * binkd session, then TOSS in the receiving tree. Files in the sender's outbound directory decide
 * whether a session is made, and the sender's binkd log decides whether it went well. Ports are
 * kept in the FtnSystem structs and copied into both binkd configurations, so a new port counts
 * only after WriteBinkdConfigs. Children start through Start, which gives each a process group of
 * its own that Stop relies on.
 */
#include "testing/test_ftn_systems.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zorpy {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCrashmail = "/usr/bin/crashmail";
constexpr const char* kBinkd = "/usr/sbin/binkd";
// Limits in milliseconds: one whole program run, the wait for a server to log that it listens, and
// the grace between SIGTERM and SIGKILL.
constexpr int kProgramMs = 20000;
constexpr int kListenMs = 10000;
constexpr int kStopMs = 5000;

// The monotonic clock keeps deadlines right when the wall clock is set during a wait.
int64_t NowMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// A file that cannot be opened reads as empty, which Listening needs while the log does not exist
// yet.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing here brings out a failed write while it can still be reported; the stream's
  // destructor would swallow it.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// A TCP port on 127.0.0.1 that nothing holds now: the kernel's pick for port
// 0, let go again for binkd to take.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  auto* any = reinterpret_cast<struct sockaddr*>(&address);
  // After bind, getsockname overwrites the zero port in the address with the one the kernel
  // picked.
  if (fd < 0 || bind(fd, any, size) != 0 || getsockname(fd, any, &size) != 0)
    throw std::runtime_error("no free port on 127.0.0.1");
  close(fd);
  return ntohs(address.sin_port);
}

// Whether the binkd of process `pid` listens on 127.0.0.1:port, as its
// log says once it does (a port that another program holds, binkd only
// logs that it could not bind, and ends).
bool Listening(const std::string& log, pid_t pid, int port) {
  std::string line = "[" + std::to_string(pid) + "] servmgr listen on 127.0.0.1:" +
                     std::to_string(port);
  return ReadAll(log).find(line) != std::string::npos;
}

// Waits up to `ms` for the child to end; its status, or -1 when it has not.
int WaitFor(pid_t pid, int ms) {
  // A pidfd turns readable when the process ends, so poll wakes at once; where the call fails, the
  // loop falls back to naps of 5 ms.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int64_t until = NowMs() + ms;
  for (;;) {
    int status = 0;
    // Checked before the deadline, so even a wait of 0 ms looks once. Success reaps the child,
    // after which its pid must not be waited for or signalled again. The status is the raw one:
    // exit code 1 comes back as 256, which cannot be mistaken for the -1 of a timeout.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (pidfd >= 0) close(pidfd);
      return status;
    }
    int64_t left = until - NowMs();
    if (left <= 0) break;
    if (pidfd >= 0) {
      struct pollfd ended = {pidfd, POLLIN, 0};
      poll(&ended, 1, static_cast<int>(left));
    } else {
      struct timespec nap = {0, 5 * 1000 * 1000};
      nanosleep(&nap, nullptr);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return -1;
}

// Ends a child started in a group of its own, and whatever it started:
// SIGTERM, then SIGKILL when it has not gone in time.
void Stop(pid_t pid) {
  // A negative pid addresses the whole process group, which exists because Start made the child
  // its leader.
  kill(-pid, SIGTERM);
  if (WaitFor(pid, kStopMs) == -1) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  kill(-pid, SIGKILL);  // a session's child that outlived it
}

// Starts the program in a process group of its own, the group's id its pid.
pid_t Start(const std::vector<std::string>& argv, const std::string& log) {
  // The array is built before the fork and borrows the strings of argv; execv wants it closed by a
  // null pointer.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_RDONLY);
    // Appending keeps the output of earlier runs, so a failure message that quotes this log may
    // show those too.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (null < 0 || out < 0) _exit(126);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Drops descriptors inherited from the test, and the two originals just duplicated, so that
    // the program holds only 0, 1 and 2.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execv(args[0], args.data());
    // A failed exec reaches the parent as exit code 127, not as a failed Start. _exit skips the
    // exit handlers and buffered output copied from the test process.
    _exit(127);
  }
  return pid;
}

// Called once for each side with the roles swapped, so the packet password and the addresses
// agree. EXPORT belongs to the AREA line above it, so only FSX_DAT goes to the peer.
std::string CrashmailPrefs(const FtnSystem& self, const FtnSystem& peer) {
  const std::string& r = self.root;
  return "SYSOP \"Sysop " + self.name + "\"\n"
         "LOGFILE \"" + r + "/log/crashmail.log\"\n"
         "LOGLEVEL 6\n"
         "DUPEFILE \"" + r + "/data/crashmail.dupes\" 200\n"
         "DUPEMODE BAD\n"
         "LOOPMODE LOG\n"
         "MAXPKTSIZE 50\n"
         "MAXBUNDLESIZE 100\n"
         "DEFAULTZONE 21\n"
         "INBOUND \"" + r + "/in\"\n"
         "OUTBOUND \"" + r + "/out\"\n"
         "TEMPDIR \"" + r + "/tmp\"\n"
         "CREATEPKTDIR \"" + r + "/createpkt\"\n"
         "PACKETDIR \"" + r + "/pkt\"\n"
         "STATSFILE \"" + r + "/data/crashmail.stats\"\n"
         "CHECKSEENBY\n"
         "NOROUTE\n"
         "IMPORTSEENBY\n"
         "AKA " + self.address + "\n"
         "DOMAIN \"fsxnet\"\n"
         "NODE " + peer.address + " \"\" \"FSXPW1\"\n"
         "NETMAIL \"NETMAIL\" " + self.address + " MSG \"" + r + "/msg/NETMAIL\"\n"
         "AREA \"BAD\" " + self.address + " MSG \"" + self.bad + "\"\n"
         "AREA \"FSX_DAT\" " + self.address + " MSG \"" + self.area + "\"\n"
         "EXPORT " + peer.address + "\n";
}

// Holds both ports, this system's in iport and the peer's in the node line. When B moves from
// 40001 to 40002, A's file must change as well as B's.
std::string BinkdConfig(const FtnSystem& self, const FtnSystem& peer) {
  const std::string& r = self.root;
  return "log " + r + "/log/binkd.log\n"
         "domain fsxnet " + r + "/out 21\n"
         "address " + self.address + "@fsxnet\n"
         "sysname \"Board " + self.name + "\"\n"
         "sysop \"Sysop " + self.name + "\"\n"
         "location \"Loopback\"\n"
         "nodeinfo \"TCP,BINKP\"\n"
         "iport " + std::to_string(self.port) + "\n"
         "listen 127.0.0.1\n"
         "pid-file " + r + "/run/binkd.pid\n"
         "inbound " + r + "/in\n"
         "inbound-nonsecure " + r + "/in-insecure\n"
         "temp-inbound " + r + "/in-tmp\n"
         "call-delay 1\n"
         "rescan-delay 1\n"
         "remove-try-files\n"
         "node " + peer.address + "@fsxnet 127.0.0.1:" + std::to_string(peer.port) +
         " SESSPW1\n";
}

// Makes directories and fills in paths and a port, but writes no configuration, since that needs
// the other system's address and port too.
FtnSystem Layout(const std::string& base, const std::string& name, const std::string& address) {
  FtnSystem s;
  s.name = name;
  s.address = address;
  s.root = base + "/" + name;
  for (const char* sub : {"etc", "in", "in-insecure", "in-tmp", "out", "pkt", "createpkt", "tmp",
                          "data", "log", "run", "msg/FSX_DAT", "msg/BAD", "msg/NETMAIL"})
    fs::create_directories(s.root + "/" + sub);
  s.area = s.root + "/msg/FSX_DAT";
  s.bad = s.root + "/msg/BAD";
  s.crashmail_prefs = s.root + "/etc/crashmail.prefs";
  s.binkd_config = s.root + "/etc/binkd.cfg";
  s.port = FreePort();
  return s;
}

// The sessions binkd logged as done and good with `peer`.
size_t GoodSessions(const FtnSystem& system, const FtnSystem& peer) {
  std::string log = ReadAll(system.root + "/log/binkd.log");
  std::string done = "done (to " + peer.address + "@fsxnet, OK";
  size_t count = 0;
  // Stepping one past each match lets find go on to the next. The count covers the whole log, so a
  // caller compares it before and after a session.
  for (size_t at = 0; (at = log.find(done, at)) != std::string::npos; ++at) ++count;
  return count;
}

// Looks only at the top level of the outbound directory and does not ask whom the mail is for;
// with a single link there is one possible answer.
bool HasMailFor(const FtnSystem& system) {
  for (const fs::directory_entry& entry : fs::directory_iterator(system.root + "/out"))
    if (entry.path().extension() == ".flo" || entry.path().extension() == ".out") return true;
  return false;
}

}  // namespace

FtnSystems::FtnSystems() {
  a_ = Layout(dir_.path(), "A", "21:1/100");
  b_ = Layout(dir_.path(), "B", "21:1/101");
  WriteAll(a_.crashmail_prefs, CrashmailPrefs(a_, b_));
  WriteAll(b_.crashmail_prefs, CrashmailPrefs(b_, a_));
  // Kept apart from the crashmail files, which hold no port and so need no rewriting when one
  // changes.
  WriteBinkdConfigs();
}

void FtnSystems::WriteBinkdConfigs() {
  WriteAll(a_.binkd_config, BinkdConfig(a_, b_));
  WriteAll(b_.binkd_config, BinkdConfig(b_, a_));
}

FtnSystems::~FtnSystems() {
  // Call sets the pid back to -1 when it returns, so this serves a Call left by an exception. It
  // runs before dir_ is destroyed.
  if (server_pid_ > 0) Stop(server_pid_);
}

bool FtnSystems::Installed() { return access(kCrashmail, X_OK) == 0 && access(kBinkd, X_OK) == 0; }

bool FtnSystems::Run(const std::vector<std::string>& argv, const std::string& log,
                     int timeout_ms, std::string* why) {
  pid_t pid = Start(argv, log);
  if (pid < 0) {
    *why = "cannot start " + argv[0];
    return false;
  }
  int status = WaitFor(pid, timeout_ms);
  if (status == -1) {
    kill(pid, SIGKILL);
    // The blocking wait reaps the killed child, so no zombie is left.
    waitpid(pid, nullptr, 0);
    *why = argv[0] + " still running after " + std::to_string(timeout_ms) + " ms:\n" +
           ReadAll(log);
    return false;
  }
  // Death by a signal counts as failure too, as does the 126 or 127 of a child that never got to
  // run the program.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = argv[0] + " failed:\n" + ReadAll(log);
    return false;
  }
  return true;
}

bool FtnSystems::Crashmail(FtnSystem& s, const std::string& command, std::string* why) {
  fs::remove(s.crashmail_prefs + ".busy");  // a killed run's lock would hold the next forever
  // The lowercased command names the output file: SCAN writes to log/scan.out.
  std::string log = command;
  for (char& c : log) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Run({kCrashmail, "SETTINGS", s.crashmail_prefs, command}, s.root + "/log/" + log + ".out",
             kProgramMs, why);
}

bool FtnSystems::Call(FtnSystem& from, FtnSystem& to, std::string* why) {
  if (!HasMailFor(from)) return true;
  size_t before = GoodSessions(from, to);
  std::string server_log = to.root + "/log/binkd-server.out";
  bool up = false, ended = false;
  // A port picked free may be taken by another test before binkd binds it:
  // then binkd ends, and another port is tried.
  for (int attempt = 0; attempt < 3 && !up; ++attempt) {
    if (ended) {
      // Reached only when the last server ended by itself. Both configurations are rewritten
      // because the caller dials this port.
      to.port = FreePort();
      WriteBinkdConfigs();
    }
    fs::remove(to.root + "/run/binkd.pid");
    server_pid_ = Start({kBinkd, "-s", to.binkd_config}, server_log);
    int64_t until = NowMs() + kListenMs;
    ended = false;
    // Each turn reads the log, then waits up to 10 ms for the server to end, which also paces the
    // loop.
    while (!(up = Listening(to.root + "/log/binkd.log", server_pid_, to.port)) && !ended &&
           NowMs() < until)
      ended = WaitFor(server_pid_, 10) != -1;
    if (!ended && !up) break;  // neither listening nor ended: give up
  }
  if (!up) {
    // A server that ended was already reaped by WaitFor, and its pid may since belong to another
    // process.
    if (!ended) Stop(server_pid_);
    server_pid_ = -1;
    *why = "binkd of " + to.name + " is not listening on 127.0.0.1:" + std::to_string(to.port) +
           ":\n" + ReadAll(server_log) + ReadAll(to.root + "/log/binkd.log");
    return false;
  }
  bool called = Run({kBinkd, "-p", from.binkd_config}, from.root + "/log/binkd-client.out",
                    kProgramMs, why);
  // The server is stopped before the result is looked at, so a failed call does not leave it
  // running.
  Stop(server_pid_);
  server_pid_ = -1;
  if (!called) return false;
  // binkd ends well also when the session failed: its log says how it went.
  if (GoodSessions(from, to) == before) {
    *why = "no good session from " + from.name + " to " + to.name + ":\n" +
           ReadAll(from.root + "/log/binkd.log") + ReadAll(to.root + "/log/binkd.log");
    return false;
  }
  return true;
}

bool FtnSystems::Carry(FtnSystem& from, FtnSystem& to, std::string* why) {
  // The first failing step cuts the chain short, so *why keeps its message. TOSS still runs when
  // Call found nothing to send.
  return Crashmail(from, "SCAN", why) && Call(from, to, why) && Crashmail(to, "TOSS", why);
}

}  // namespace zorpy
