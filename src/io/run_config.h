// The run's configuration: who is calling and over which line (CallerInfo,
// from the drop file), and the switches, limits and colours that steer the
// layer (DoorSettings, from DoorInit, the environment and OpenLink). Start-up
// settles both, in the order RunDoor takes its steps; its owner (RunDoor, a
// test's TestRun, zorpy-wall) hands the Layer a const view of them, so that
// nothing after start-up can change them. The initialisers are the defaults
// that DoorInit gives.
#ifndef ZORPY_IO_RUN_CONFIG_H_
#define ZORPY_IO_RUN_CONFIG_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zorpy {

// Field widths: assigning a longer text keeps only this many characters.
inline constexpr size_t kNameWidth = 35;
inline constexpr size_t kLocationWidth = 30;
inline constexpr size_t kDriverNameWidth = 80;

struct CallerInfo {
  std::string CallerName;
  std::string BbsName;
  std::string SysopName = "SysOp";
  std::string CallerLocation;
  int32_t ComPort = 0;
  int32_t BaudRate = 0;  // 0: local mode, nobody on the line
  uint8_t Emulation = 0;  // 0 plain, 1 ANSI, 2 AVATAR
  int32_t SecurityLevel = 0;
  // The seconds the board gave the caller; from OpenLink on the guards count
  // the time left down (GuardCounts).
  int32_t TimeLeft = 0;
};

inline constexpr uint8_t kPlain = 0;
inline constexpr uint8_t kAnsi = 1;
inline constexpr uint8_t kAvatar = 2;

// What the caller's terminal is sent: code page 437 as it is, the same in
// UTF-8, or found out from the terminal once it has answered for ANSI.
enum class CallerCharset : uint8_t { kCp437, kUtf8, kAuto };

struct DoorSettings {
  bool LocalEcho = true;
  bool RemoteOutput = true;
  bool LocalKeys = true;
  bool RemoteKeys = true;
  bool LocalBell = true;  // OpenLink turns it off for a caller on the line
  bool TimeSlicing = true;
  bool WaitForKey = true;
  bool TimeCounting = true;
  uint16_t IdleLimit = 180;  // seconds; 0 = no limit
  uint8_t StatusRow = 25;    // as OpenLink is given it
  uint8_t StatusGap = 1;
  uint8_t ExitCode = 0;

  // Status colours; DoorInit sets all of them to 112 on a monochrome display.
  uint8_t StatusBarColor = 27;
  uint8_t StatusLabelColor = 25;
  uint8_t NameColor = 30;
  uint8_t SystemTagColor = 25;
  uint8_t RateColor = 25;
  uint8_t EmulationTagColor = 25;
  uint8_t IdleColor = 27;
  uint8_t IdleWarnColor = 154;
  uint8_t TimeLeftColor = 27;
  uint8_t TimeUpColor = 28;

  // Colour output.
  bool PlainIgnoresColour = true;

  // Display files and ANSI detection; an empty LineFilter writes lines as read.
  std::function<std::string(std::string)> LineFilter;
  uint16_t AnsiPollLimit = 2500;

  // The caller's character set; kAuto only until the terminal is asked.
  CallerCharset Charset = CallerCharset::kCp437;
  // Every fixed pause cut to kShortPauseMs (ZORPY_PAUSES=short).
  bool ShortPauses = false;

  // What DoorInit finds of the machine and OpenLink of the line.
  uint8_t Multitasker = 0;  // 0 none, 1 DESQview, 2 OS/2, 3 Windows
  bool VideoMono = false;
  std::string DriverName;   // the line's identity, up to its NUL
};

// The two records as their owner holds them while start-up settles them.
struct RunConfig {
  CallerInfo info;
  DoorSettings settings;
};

}  // namespace zorpy

#endif  // ZORPY_IO_RUN_CONFIG_H_
