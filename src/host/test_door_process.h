// The door's real binary run as a board runs it, for tests and benchmarks:
// a child process in a node directory with the caller's line on its standard
// input and output, while this side plays the caller on the other end. The
// line is a socket pair, or a pseudo-terminal left in cooked mode as a board
// leaves it. Like a board, this side keeps its own copy of the door's end, so
// the connection outlives the process unless the door shuts it down. Every
// wait is bounded by a timeout; a door still running at the end is killed.
#ifndef ZORPY_HOST_TEST_DOOR_PROCESS_H_
#define ZORPY_HOST_TEST_DOOR_PROCESS_H_

#include <sys/types.h>
#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorpy {

class TestTerminal;

enum class DoorLine {
  kSocket,
  // One pseudo-terminal, 80x25, in cooked mode (echo, ICRNL, ONLCR), as the
  // door's standard input, output and error and its controlling terminal.
  kTerminal,
};

struct DoorOptions {
  DoorLine line = DoorLine::kSocket;
  // On a socket, standard error goes to /dev/null unless this is set, when
  // it goes to the line too (on a terminal it always does).
  bool errors_on_line = false;
  // A pseudo-terminal for the sysop's view, named to the door by
  // ZORPY_CONSOLE (with TERM "ansi" unless `environment` sets it); what is
  // drawn there is read in every wait, into console_received().
  bool sysop_terminal = false;
  // NAME=value entries set for the door over this process's own.
  std::vector<std::string> environment;
};

class DoorProcess {
 public:
  // Starts `binary` with `arguments` in `directory`; ZORPY_CONSOLE is taken
  // out of its environment unless `options` sets it.
  DoorProcess(const std::string& binary, const std::string& directory,
              const std::vector<std::string>& arguments = {}, const DoorOptions& options = {});
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Everything the door has sent so far, or since the last Forget.
  const std::string& received() const { return received_; }
  // Everything drawn on the sysop's terminal so far.
  const std::string& console_received() const { return console_received_; }
  // Drops what has been received (keeping the buffer's memory), so that a
  // long run of big screens does not pile up.
  void Forget() { received_.clear(); }
  // Reads until what was received (from byte `from` on) holds `text`; false
  // after `timeout_ms` or when the door's end is shut.
  bool ReadUntil(std::string_view text, int timeout_ms, size_t from = 0);
  // As ReadUntil, sending `key` every `every_ms` meanwhile, as a caller
  // pressing a key whenever the door waits for one on the way to `text`.
  bool PressUntil(std::string_view key, std::string_view text, int every_ms, int timeout_ms,
                  size_t from = 0);
  // Reads for `ms` milliseconds.
  void ReadFor(int ms);
  void Send(std::string_view bytes);
  // The caller hangs up: this side's end is closed (on a terminal, the
  // master, which hangs the terminal up).
  void HangUp();
  void Signal(int signal);

  // The exit code once the door has ended, reading all the while; nullopt
  // after `timeout_ms` (or when it ended by a signal).
  std::optional<int> WaitForExit(int timeout_ms);
  // Sends `key` every `every_ms` until the door ends, as a caller pressing a
  // key whenever the door waits for one.
  std::optional<int> PressUntilExit(std::string_view key, int every_ms, int timeout_ms);

  // The connection is still up: no end of file or hang-up on this side.
  bool LineUp();
  // Processor seconds the door has used so far.
  double CpuSeconds() const;
  pid_t pid() const { return pid_; }

  // On a terminal line: its settings now, and those it was started with.
  termios LineSettings() const;
  const termios& StartingSettings() const { return starting_settings_; }

 private:
  // Reads what is there, waiting up to `ms`; false once the door's end is shut.
  bool ReadSome(int ms);
  // Reads what the sysop's terminal shows now, without waiting.
  void ReadConsole();

  pid_t pid_ = -1;
  int caller_fd_ = -1;
  int door_fd_ = -1;
  bool socket_ = true;
  bool shut_ = false;
  std::optional<int> status_;
  std::string received_;
  std::unique_ptr<TestTerminal> line_terminal_;
  std::unique_ptr<TestTerminal> console_;
  std::string console_received_;
  termios starting_settings_{};
};

}  // namespace zorpy

#endif  // ZORPY_HOST_TEST_DOOR_PROCESS_H_
