// The door's real binary (or any program a board would start, such as its
// launcher) run as a board runs it, for tests and benchmarks: a child process
// in a node directory with the caller's line on its standard input and
// output, while this side plays the caller on the other end. The line is a
// socket pair, a TCP connection over loopback, or a pseudo-terminal left in
// cooked mode as a board leaves it.
// Like a board, this side keeps its own copy of the door's end, so the
// connection outlives the process unless the door shuts it down. Every wait
// is bounded by a timeout; a door still running at the end is killed.
#ifndef ZORPY_TESTING_TEST_DOOR_PROCESS_H_
#define ZORPY_TESTING_TEST_DOOR_PROCESS_H_

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorpy {

class TestTerminal;

// How the door is started. The defaults are a socket, no sysop's terminal,
// standard error on /dev/null and this process's environment without
// ZORPY_CONSOLE, ZORPY_CHARSET and ZORPY_HISTORY.
struct DoorOptions {
  enum class Line { kSocket, kPty, kTcp };
  // The door's standard input and output. A pseudo-terminal is 80x25, cooked
  // as a board hands it over (echo, ICRNL, ONLCR), the door's standard error
  // too and its controlling terminal; this side holds its master.
  Line line = Line::kSocket;
  // Changes a board makes to the pseudo-terminal's cooked settings before it
  // starts the door, such as a control-character table of its own.
  std::function<void(termios*)> board_settings;
  // Descriptors the door inherits besides 0, 1 and 2, each a further copy of
  // its end of the line, as from a board that leaks its own into the door.
  std::vector<int> leaked_descriptors;
  // The line at this descriptor alone, as from a board that hands the door
  // its caller's socket by number: standard input and output are /dev/null.
  int line_descriptor = -1;
  // On a socket, standard error goes to the line too.
  bool errors_on_line = false;
  // Standard error into a pipe, read into errors(), on either line.
  bool keep_errors = false;
  // A second pseudo-terminal, 80x25, for the sysop's view, named to the door
  // by ZORPY_CONSOLE; what the door draws on it is read in every wait, into
  // sysop_received().
  bool sysop_terminal = false;
  // NAME=value entries set for the door over this process's own. Where the
  // door has a terminal to draw on (a pseudo-terminal line or the sysop's),
  // TERM is xterm-256color unless set here.
  std::vector<std::string> environment;
  // RLIMIT_FSIZE for the door, in bytes, when not negative.
  long long file_size_limit = -1;
  // Further limits for the door, each a resource (RLIMIT_AS, RLIMIT_NOFILE,
  // ...) and its value, set as both its soft and its hard limit.
  std::vector<std::pair<int, long long>> limits;
  // The door runs as this user and group (with no supplementary groups)
  // when set; this side must be root to ask for it.
  std::optional<uid_t> user;
  std::optional<gid_t> group;
};

class DoorProcess {
 public:
  // Starts `binary` with `arguments` in `directory`.
  DoorProcess(const std::string& binary, const std::string& directory,
              const std::vector<std::string>& arguments = {}, const DoorOptions& options = {});
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Everything the door has sent so far, or since the last Forget.
  const std::string& received() const { return received_; }
  // Everything the door has drawn on the sysop's terminal so far.
  const std::string& sysop_received() const { return sysop_received_; }
  // What the door wrote to standard error, with keep_errors.
  const std::string& errors() const { return errors_; }
  // Drops what has been received (keeping the buffer's memory), so that a
  // long run of big screens does not pile up.
  void Forget() { received_.clear(); }
  // Reads until what was received (from byte `from` on) holds `text`; false
  // after `timeout_ms` (0: once what is there is read) or when the door's end is
  // shut.
  bool ReadUntil(std::string_view text, int timeout_ms, size_t from = 0);
  // As ReadUntil, sending `key` every `every_ms` meanwhile, as a caller
  // pressing a key whenever the door waits for one on the way to `text`.
  bool PressUntil(std::string_view key, std::string_view text, int every_ms, int timeout_ms,
                  size_t from = 0);
  // Reads until `done` holds, asking it after every read; false after
  // `timeout_ms` or once the door has ended with `done` still false.
  bool ReadUntilDone(const std::function<bool()>& done, int timeout_ms);
  // Reads for `ms` milliseconds.
  void ReadFor(int ms);

  void Send(std::string_view bytes);
  // Sends all of `bytes` while reading whatever the door sends meanwhile, so
  // that neither side blocks the other; false when the line went or the
  // time ran out first.
  bool SendAll(std::string_view bytes, int timeout_ms);
  // Keys typed on the sysop's terminal.
  void SysopTypes(std::string_view keys);
  // The caller hangs up: this side's end is closed (on a pseudo-terminal,
  // the master, which hangs the terminal up).
  void HangUp();
  void Signal(int signal);

  // The exit code once the door has ended, reading all the while; nullopt
  // after `timeout_ms` (or when it ended by a signal).
  std::optional<int> WaitForExit(int timeout_ms);
  // Sends `key` every `every_ms` until the door ends, as a caller pressing a
  // key whenever the door waits for one.
  std::optional<int> PressUntilExit(std::string_view key, int every_ms, int timeout_ms);
  // The door has ended (it is reaped if so).
  bool Ended();
  // How it ended: "exit N", "signal N" or "running".
  std::string Ending() const;

  // The connection is still up: no end of file or hang-up on this side.
  bool LineUp();
  // On a pseudo-terminal line: its settings as they are now, and those it
  // was handed over with.
  std::optional<termios> LineSettings() const;
  const termios& StartingSettings() const { return starting_settings_; }
  // Processor seconds the door has used so far.
  double CpuSeconds() const;
  pid_t pid() const { return pid_; }

 private:
  // Reads what is there, waiting up to `ms`; false once the door's end is shut.
  bool ReadSome(int ms);
  // Reads everything that is there, on every descriptor, without waiting.
  void ReadWhatIsLeft();

  pid_t pid_ = -1;
  int caller_fd_ = -1;
  int door_fd_ = -1;  // the socket's other end; on a pseudo-terminal, line_'s
  bool shut_ = false;
  std::optional<int> status_;
  std::unique_ptr<TestTerminal> line_;
  termios starting_settings_{};
  std::unique_ptr<TestTerminal> sysop_;
  int sysop_fd_ = -1;  // sysop_'s master while it is read
  int errors_fd_ = -1;
  std::string received_;
  std::string sysop_received_;
  std::string errors_;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_DOOR_PROCESS_H_
