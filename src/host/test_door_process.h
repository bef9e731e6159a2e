// The door's real binary run as a board runs it, for tests and benchmarks:
// a child process in a node directory with one end of a socket pair on its
// standard input and output, while this side plays the caller on the other
// end. Like a board, this side keeps its own copy of the door's end, so the
// connection outlives the process unless the door shuts it down. Every wait
// is bounded by a timeout; a door still running at the end is killed.
#ifndef ZORPY_HOST_TEST_DOOR_PROCESS_H_
#define ZORPY_HOST_TEST_DOOR_PROCESS_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorpy {

class DoorProcess {
 public:
  // Starts `binary` with `arguments` in `directory`, without ZORPY_CONSOLE in
  // its environment and with standard error on /dev/null.
  DoorProcess(const std::string& binary, const std::string& directory,
              const std::vector<std::string>& arguments = {});
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Everything the door has sent so far, or since the last Forget.
  const std::string& received() const { return received_; }
  // Drops what has been received (keeping the buffer's memory), so that a
  // long run of big screens does not pile up.
  void Forget() { received_.clear(); }
  // Reads until what was received (from byte `from` on) holds `text`; false
  // after `timeout_ms` or when the door's end is shut.
  bool ReadUntil(std::string_view text, int timeout_ms, size_t from = 0);
  // Reads for `ms` milliseconds.
  void ReadFor(int ms);
  void Send(std::string_view bytes);
  // The caller hangs up: this side's end is closed.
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

 private:
  // Reads what is there, waiting up to `ms`; false once the door's end is shut.
  bool ReadSome(int ms);

  pid_t pid_ = -1;
  int caller_fd_ = -1;
  int door_fd_ = -1;
  bool shut_ = false;
  std::optional<int> status_;
  std::string received_;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_TEST_DOOR_PROCESS_H_
