// The I/O layer's three records for the whole run: who is calling and over
// which line (CallerInfo), the switches and limits that steer the layer
// (DoorSettings), and what the layer has found out and done (DoorState).
// The initialisers are the defaults that DoorInit gives.
#ifndef ZORPY_IO_RECORDS_H_
#define ZORPY_IO_RECORDS_H_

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
  int32_t TimeLeft = 0;  // seconds
};

inline constexpr uint8_t kPlain = 0;
inline constexpr uint8_t kAnsi = 1;
inline constexpr uint8_t kAvatar = 2;

// What the caller's terminal is sent: code page 437 as it is, the same in
// UTF-8, or found out from the terminal once it has answered for ANSI.
enum class CallerCharset : uint8_t { kCp437, kUtf8, kAuto };

// InputChars' start value: the printable ASCII characters, space to tilde.
std::string PrintableAscii();

struct DoorSettings {
  bool LocalEcho = true;
  bool RemoteOutput = true;
  bool LocalKeys = true;
  bool RemoteKeys = true;
  bool LocalBell = true;
  bool TimeSlicing = true;
  bool WaitForKey = true;
  bool TimeCounting = true;
  uint16_t IdleLimit = 180;  // seconds; 0 = no limit
  uint8_t StatusRow = 25;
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
  // Key input; empty means the byte is used unchanged.
  std::function<uint8_t(uint8_t)> LocalKeyFilter;
  std::function<uint8_t(uint8_t)> RemoteKeyFilter;
  // Run when the carrier is gone; empty means LostCarrier.
  std::function<void()> OnCarrierLost;

  // Line input.
  std::string InputChars = PrintableAscii();
  uint8_t EchoChar = 0;
  std::string PreTyped;

  // Display files and ANSI detection; an empty LineFilter writes lines as read.
  std::function<std::string(std::string)> LineFilter;
  uint16_t AnsiPollLimit = 2500;

  // The caller's character set; kAuto only until the terminal is asked.
  CallerCharset Charset = CallerCharset::kCp437;
};

struct CursorPlace {
  uint8_t column = 1;
  uint8_t row = 1;
};

struct DoorState {
  uint8_t LastError = 0;
  bool LayerReady = false;
  bool Running = false;
  uint8_t Multitasker = 0;  // 0 none, 1 DESQview, 2 OS/2, 3 Windows
  bool ShareLoaded = false;
  bool VideoMono = false;
  std::string DriverName;
  uint8_t DrawnStatusRow = 0;
  int32_t LastClock = 0;    // the guards' clock at the previous pass, seconds
  int32_t IdleSeconds = 0;

  // Colour output and the local renderers.
  uint8_t CurrentForeground = 0;
  bool BlinkOn = false;
  bool BoldOn = false;
  CursorPlace SavedCursor;

  // Guards.
  bool MinuteWarned = false;
  bool IdleWarned = false;

  // A display file went to the caller whose drawing on the local screen was
  // put off or left out, so the local cursor need not be the caller's until
  // the next clear.
  bool CallerCursorUnsure = false;
};

// LastError codes.
inline constexpr uint8_t kOk = 0;
inline constexpr uint8_t kNotOpen = 1;
inline constexpr uint8_t kNoDriver = 2;
inline constexpr uint8_t kFileNotFound = 9;
inline constexpr uint8_t kWrongEmulation = 10;
inline constexpr uint8_t kBadDirection = 11;

}  // namespace zorpy

#endif  // ZORPY_IO_RECORDS_H_
