/*
 * Shows the door's 80x25 cells on a terminal through curses and queues the sysop's keys as PC key
 * bytes, or reads standard input when a local visit has no usable terminal. The constructor picks
 * the descriptors and SetRemote settles who owns standard input and output; UsingTerminal and
 * HeadlessLocal turn those flags into the current mode. Curses starts only when Paint, Bell or
 * KeyPending needs it. Paint keeps a copy of the cells, from which Draw repaints after a resize
 * and LastScreenBytes writes the final picture. GiveBack ends the session for Restore, the
 * destructor and a terminal that hangs up.
 */
#include "host/curses_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/cp437.h"
#include "host/curses_library.h"
#include "host/signals.h"

namespace zorpy {

namespace {

// How long curses waits after an Escape byte for the rest of a key sequence before it reports a
// plain Escape.
constexpr int kEscapeDelayMs = 25;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in
// curses numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,
                                    COLOR_CYAN,  COLOR_RED,     COLOR_MAGENTA,
                                    COLOR_YELLOW, COLOR_WHITE};

// The console whose curses session is running, for the exit handler. StartCurses sets it and
// GiveBack clears it, so it does not outlive the object.
CursesConsole* active_console = nullptr;

bool IsUtf8(const char* codeset) {
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

// Curses draws Unicode only under a UTF-8 character type; a door started
// with the "C" locale gets C.UTF-8 for that category and nothing else.
bool MakeCharactersUtf8() {
  if (IsUtf8(nl_langinfo(CODESET))) return true;
  if (setlocale(LC_CTYPE, "C.UTF-8") != nullptr) return true;
  // The last resort is the locale of the environment, which counts only if its character set is
  // UTF-8; otherwise Draw shows a question mark for glyphs beyond ASCII.
  if (setlocale(LC_CTYPE, "") != nullptr) return IsUtf8(nl_langinfo(CODESET));
  return false;
}

// Both descriptors name the same file or the same terminal.
bool SameFile(int a, int b) {
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  // Two device nodes can differ in inode and still lead to one terminal; the device number they
  // stand for tells.
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

// Carries on after short writes and interrupted calls; on another error the rest of the bytes is
// dropped without a report.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Keys as other terminals send them, for where terminfo names another form.
struct AlternateKey {
  const char* sequence;
  int code;
};
const AlternateKey kAlternateKeys[] = {
    {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},    {"\033[H", KEY_HOME},
    {"\033[F", KEY_END},     {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},    {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},
    {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},  {"\033OP", KEY_F(1)},
    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)},  {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},
    {"\033[21~", KEY_F(10)},
};

// Signals whose handling belongs to the door, not to curses.
constexpr int kDoorSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

}  // namespace

// Each palette needs a pair for every foreground on each of eight backgrounds: 16 x 8 = 128 or 8 x
// 8 = 64. A count terminfo lacks is negative and ends in monochrome.
Palette PaletteFor(int colours, int pairs) {
  if (colours >= 16 && pairs >= 128) return Palette::kSixteen;
  if (colours >= 8 && pairs >= 64) return Palette::kEight;
  return Palette::kMono;
}

CellLook LookOf(uint8_t attr, Palette palette) {
  int foreground = attr & 15, background = (attr >> 4) & 7;
  CellLook look;
  look.blink = (attr & 0x80) != 0;
  if (palette == Palette::kMono) {
    // Without colours only a light grey background is told apart, as reverse video; the pair stays
    // at its default.
    look.reverse = background == 7;
    return look;
  }
  look.background = kCursesColour[background];
  look.foreground = kCursesColour[foreground & 7];
  // Pair numbers run over every foreground and background; flipping the
  // foreground's low bits puts light grey on black at pair 0.
  if (palette == Palette::kSixteen) {
    if (foreground & 8) look.foreground = static_cast<short>(look.foreground + 8);
    // Attribute 0x1E, yellow on blue, gives 1 * 16 + (14 ^ 7) = 25. The highest result is 7 * 16 +
    // 15 = 127, so the 128 pairs are enough.
    look.pair = static_cast<short>(background * 16 + (foreground ^ 7));
  } else {
    // With eight colours the bright half is shown by bold, so 0x1E and 0x16 share pair 8 + (6 ^ 7)
    // = 9.
    look.bold = (foreground & 8) != 0;
    look.pair = static_cast<short>(background * 8 + ((foreground & 7) ^ 7));
  }
  return look;
}

// Turns one curses key into the bytes the door reads: one byte for a character, 0 and a scan code
// for an extended key. An empty string means the key has no PC counterpart and is to be skipped.
std::string KeyBytes(int code, bool function_key) {
  // Built from a list of characters because a string made from a literal would stop at the leading
  // zero byte.
  auto extended = [](int scan) { return std::string{'\0', static_cast<char>(scan)}; };
  if (function_key) {
    // F1 to F10 have consecutive scan codes, 59 to 68; F11 and F12 do not follow on and have their
    // own cases.
    if (code >= KEY_F(1) && code <= KEY_F(10)) return extended(59 + code - KEY_F(1));
    switch (code) {
      case KEY_UP: return extended(72);
      case KEY_DOWN: return extended(80);
      case KEY_LEFT: return extended(75);
      case KEY_RIGHT: return extended(77);
      case KEY_HOME: case KEY_A1: return extended(71);
      case KEY_END: case KEY_C1: return extended(79);
      case KEY_PPAGE: case KEY_A3: return extended(73);
      case KEY_NPAGE: case KEY_C3: return extended(81);
      case KEY_IC: return extended(82);
      case KEY_DC: return extended(83);
      case KEY_F(11): return extended(133);
      case KEY_F(12): return extended(134);
      case KEY_BTAB: return extended(15);
      case KEY_BACKSPACE: return "\b";
      case KEY_ENTER: return "\r";
      default: return "";
    }
  }
  if (code == 0) return extended(3);  // Ctrl-@, as the PC reads it
  if (code == 127) return "\b";
  if (code < 0) return "";
  std::optional<uint8_t> byte = Cp437Byte(static_cast<char32_t>(code));
  if (!byte) return "";
  return std::string(1, static_cast<char>(*byte));
}

// One running curses session. The two streams own duplicated descriptors, and saved holds the
// terminal modes from before curses, valid only when have_saved is set.
struct CursesConsole::Curses {
  SCREEN* screen = nullptr;
  FILE* in = nullptr;
  FILE* out = nullptr;
  termios saved{};
  bool have_saved = false;
  bool unicode = true;
};

ConsoleOptions CursesConsole::FromEnvironment() {
  ConsoleOptions options;
  if (const char* device = std::getenv("ZORPY_CONSOLE")) options.device = device;
  if (const char* type = std::getenv("TERM")) options.terminal_type = type;
  return options;
}

CursesConsole::CursesConsole(ConsoleOptions options) : options_(std::move(options)) {
  if (!options_.device.empty()) {
    // O_NOCTTY keeps the opened device from becoming the door's controlling terminal. A path that
    // is no terminal is closed again, and the console goes on as if none had been named.
    device_fd_ = open(options_.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device_fd_ >= 0 && !isatty(device_fd_)) {
      close(device_fd_);
      device_fd_ = -1;
    }
  }
  stdio_terminal_ = isatty(options_.in_fd) && isatty(options_.out_fd);
}

CursesConsole::~CursesConsole() { Restore(); }

// A device of its own can be used from the start. Standard input and output must wait until
// SetRemote has said that they are not the caller's.
bool CursesConsole::UsingTerminal() const {
  if (restored_ || terminal_failed_) return false;
  return device_fd_ >= 0 || (stdio_terminal_ && remote_known_ && !remote_);
}

// A visit known to be local but without a usable terminal, such as one with its input piped in;
// keys then come from standard input.
bool CursesConsole::HeadlessLocal() const {
  return !restored_ && remote_known_ && !remote_ && !UsingTerminal();
}

int CursesConsole::TerminalIn() const {
  return device_fd_ >= 0 ? device_fd_ : options_.in_fd;
}

int CursesConsole::TerminalOut() const {
  return device_fd_ >= 0 ? device_fd_ : options_.out_fd;
}

// The descriptor to wait on for keys, or -1 when there is none, as in a remote visit without a
// device or once standard input has ended.
int CursesConsole::input_fd() const {
  if (UsingTerminal()) return curses_ ? fileno(curses_->in) : TerminalIn();
  if (HeadlessLocal() && !input_ended_) return options_.in_fd;
  return -1;
}

int CursesConsole::terminal_fd() const {
  if (!UsingTerminal()) return -1;
  return curses_ ? fileno(curses_->out) : TerminalOut();
}

// Reads the colour count from terminfo without drawing; settles the type.
std::optional<Palette> CursesConsole::DetectPalette() {
  if (palette_) return palette_;
  library_ = LoadCurses();
  if (library_ == nullptr) return std::nullopt;
  const CursesLibrary& nc = *library_;
  int fd = TerminalOut();
  // A type that is empty or unknown to terminfo falls back to "ansi"; if that fails as well there
  // is no palette and StartCurses gives the terminal up.
  for (std::string type : {options_.terminal_type, std::string("ansi")}) {
    int error = 0;
    if (type.empty() || nc.setupterm(type.c_str(), fd, &error) != OK) continue;
    int colours = nc.tigetnum("colors"), pairs = nc.tigetnum("pairs");
    auto present = [&nc](const char* name) {
      char* text = nc.tigetstr(name);
      // tigetstr returns -1 cast to a pointer for a name that is not a string capability, and null
      // for one the terminal lacks.
      return text != nullptr && text != reinterpret_cast<char*>(-1);
    };
    bool settable = (present("setaf") && present("setab")) ||
                    (present("setf") && present("setb"));
    // Detaches the description setupterm loaded and frees it; newterm loads its own later.
    nc.del_curterm(nc.set_curterm(nullptr));
    type_ = type;
    palette_ = settable ? PaletteFor(colours, pairs) : Palette::kMono;
    return palette_;
  }
  return std::nullopt;
}

bool CursesConsole::HasColours() {
  // This may be asked before SetRemote, so standard input and output count as the terminal until
  // the visit is known to be remote. Without a terminal or a palette the answer is true, and the
  // door keeps its colours.
  bool terminal = device_fd_ >= 0 || (stdio_terminal_ && !(remote_known_ && remote_));
  if (!terminal || terminal_failed_ || restored_) return true;
  std::optional<Palette> palette = DetectPalette();
  return !palette || *palette != Palette::kMono;
}

void CursesConsole::SetRemote(bool remote) {
  // Only a session on standard input and output is ended; a separate device stays in use during a
  // remote visit.
  if (remote && curses_ && device_fd_ < 0) GiveBack(false);  // hands the caller's line back
  remote_known_ = true;
  remote_ = remote;
}

// Makes this console's session current, creating it if need be. A failure sets terminal_failed_,
// after which UsingTerminal is false and no new attempt is made.
bool CursesConsole::StartCurses() {
  if (curses_) {
    library_->set_term(curses_->screen);
    return true;
  }
  std::optional<Palette> palette = DetectPalette();
  if (!palette) {
    terminal_failed_ = true;
    return false;
  }
  const CursesLibrary& nc = *library_;
  auto session = std::make_unique<Curses>();
  session->unicode = MakeCharactersUtf8();
  // Duplicates, so that closing the streams in GiveBack leaves the original descriptors open.
  int in = dup(TerminalIn()), out = dup(TerminalOut());
  if (in >= 0) session->in = fdopen(in, "r");
  if (out >= 0) session->out = fdopen(out, "w");
  if (session->in == nullptr || session->out == nullptr) {
    // Once fdopen succeeds the stream owns its descriptor, so each side is closed by fclose or by
    // close, not by both.
    if (session->in) fclose(session->in); else if (in >= 0) close(in);
    if (session->out) fclose(session->out); else if (out >= 0) close(out);
    terminal_failed_ = true;
    return false;
  }
  fcntl(in, F_SETFD, FD_CLOEXEC);
  fcntl(out, F_SETFD, FD_CLOEXEC);
  // The modes must be read before newterm changes them, and are registered at once so that a fatal
  // signal from here on can put them back.
  session->have_saved = tcgetattr(out, &session->saved) == 0;
  if (session->have_saved) RestoreModesOnFatalSignal(out, session->saved);

  // newterm may install signal handlers of its own, so the door's are noted before the call and
  // put back right after it, even when it fails.
  struct sigaction kept[std::size(kDoorSignals)];
  for (size_t i = 0; i < std::size(kDoorSignals); ++i)
    sigaction(kDoorSignals[i], nullptr, &kept[i]);
  session->screen = nc.newterm(type_.c_str(), session->out, session->in);
  for (size_t i = 0; i < std::size(kDoorSignals); ++i)
    sigaction(kDoorSignals[i], &kept[i], nullptr);
  if (session->screen == nullptr) {
    ForgetRestoreOnFatalSignal(out);
    fclose(session->in);
    fclose(session->out);
    terminal_failed_ = true;
    return false;
  }

  nc.set_term(session->screen);
  WINDOW* screen = *nc.stdscr;
  // Raw mode delivers Ctrl-C and its like as keys instead of signals. With nonl, Enter arrives as
  // 13 and not as a line feed, and nodelay makes wget_wch return ERR when no key is waiting, which
  // ends the loop in ReadTerminalKeys.
  nc.raw();
  nc.noecho();
  nc.nonl();
  nc.meta(screen, TRUE);
  nc.intrflush(screen, FALSE);
  nc.keypad(screen, TRUE);
  nc.nodelay(screen, TRUE);
  nc.set_escdelay(kEscapeDelayMs);
  nc.curs_set(1);
  // key_defined gives 0 only for a sequence that is not bound and does not clash with a longer
  // one, so the bindings from terminfo win.
  for (const AlternateKey& key : kAlternateKeys)
    if (nc.key_defined(key.sequence) == 0) nc.define_key(key.sequence, key.code);
  if (*palette != Palette::kMono && nc.start_color() == OK) {
    // Pair 0 cannot be set like the others; this makes it light grey on black, which is what
    // LookOf means by pair 0. Bit 7 is only blink, so 128 attributes cover the pairs.
    nc.assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int attr = 0; attr < 128; ++attr) {
      CellLook look = LookOf(static_cast<uint8_t>(attr), *palette);
      if (look.pair != 0) nc.init_pair(look.pair, look.foreground, look.background);
    }
  } else {
    // Draw reads palette_, so it must not go on using pairs that were never set up.
    palette_ = Palette::kMono;
  }
  nc.werase(screen);
  curses_ = std::move(session);

  // The exit handler is registered once for the process, however many sessions are started.
  static bool registered = false;
  if (!registered) registered = std::atexit(RestoreActiveConsole) == 0;
  active_console = this;
  return true;
}

void CursesConsole::Paint(const Cell* cells, int cursor_column, int cursor_row) {
  if (!UsingTerminal() || !StartCurses()) return;
  const CursesLibrary& nc = *library_;
  bool resized = false;
  winsize size{};
  // The size is asked for on each Paint, so a resize is noticed even if no key has been read
  // since.
  if (ioctl(fileno(curses_->out), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0 && (size.ws_row != *nc.LINES || size.ws_col != *nc.COLS)) {
    nc.resize_term(size.ws_row, size.ws_col);
    resized = true;
  }
  // painted_row_ is 0 until something has been painted, since the stored row is clamped to 1 or
  // more.
  bool same = painted_row_ != 0 && cursor_column == painted_column_ &&
              cursor_row == painted_row_ &&
              std::equal(painted_.begin(), painted_.end(), cells);
  if (same && !resized) return;
  std::copy(cells, cells + painted_.size(), painted_.begin());
  painted_column_ = std::clamp(cursor_column, 1, kScreenColumns);
  painted_row_ = std::clamp(cursor_row, 1, kScreenRows);
  if (resized) {
    nc.werase(*nc.stdscr);
    // Marking curscr makes the next refresh redraw the whole terminal, whose contents after a
    // resize curses cannot know.
    nc.clearok(*nc.curscr, TRUE);
  }
  Draw();
}

void CursesConsole::Draw() {
  const CursesLibrary& nc = *library_;
  WINDOW* screen = *nc.stdscr;
  // A smaller terminal shows the upper left part of the screen, and a cursor outside it is held at
  // the edge: row 25 on 24 lines goes to line index 23.
  int rows = std::min(kScreenRows, *nc.LINES), columns = std::min(kScreenColumns, *nc.COLS);
  if (rows <= 0 || columns <= 0) return;
  cchar_t line[kScreenColumns];
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = painted_[static_cast<size_t>(row * kScreenColumns + column)];
      CellLook look = LookOf(cell.attr, *palette_);
      attr_t attrs = A_NORMAL;
      if (look.bold) attrs |= A_BOLD;
      if (look.blink) attrs |= A_BLINK;
      if (look.reverse) attrs |= A_REVERSE;
      char32_t glyph = Cp437Glyph(cell.ch);
      if (!curses_->unicode && glyph >= 127) glyph = U'?';
      wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
      nc.setcchar(&line[column], text, attrs, look.pair, nullptr);
    }
    if (nc.wmove(screen, row, 0) != ERR) nc.wadd_wchnstr(screen, line, columns);
  }
  nc.wmove(screen, std::min(painted_row_, rows) - 1, std::min(painted_column_, columns) - 1);
  nc.wnoutrefresh(screen);
  nc.doupdate();
}

void CursesConsole::Bell() {
  if (!UsingTerminal() || !StartCurses()) return;
  library_->beep();
}

// Bytes already queued are used up before the terminal is read again, so the scan code after a 0
// is still there for the next ReadKey.
bool CursesConsole::KeyPending() {
  if (!keys_.empty()) return true;
  if (UsingTerminal() && StartCurses()) {
    ReadTerminalKeys();
  } else if (HeadlessLocal()) {
    ReadStandardInput();
  }
  return !keys_.empty();
}

void CursesConsole::ReadTerminalKeys() {
  const CursesLibrary& nc = *library_;
  for (;;) {
    wint_t key = 0;
    int kind = nc.wget_wch(*nc.stdscr, &key);
    if (kind == ERR) break;
    // Curses reports a resize as a key. The kept cells are drawn again and nothing is queued for
    // the door.
    if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
      if (painted_row_ != 0) {
        nc.werase(*nc.stdscr);
        nc.clearok(*nc.curscr, TRUE);
        Draw();
      }
      continue;
    }
    for (char byte : KeyBytes(static_cast<int>(key), kind == KEY_CODE_YES))
      keys_.push_back(static_cast<uint8_t>(byte));
    // Stops after one key that yields bytes and leaves later ones to curses; keys without a PC
    // counterpart are passed over.
    if (!keys_.empty()) return;
  }
  // Nothing more to read: a terminal that has hung up would wake every wait
  // at once from now on, so it is given up.
  pollfd watch{fileno(curses_->in), POLLIN, 0};
  if (poll(&watch, 1, 0) == 1 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    GiveBack(false);
    // GiveBack marks the console as restored, which would also rule out HeadlessLocal. Clearing
    // the mark lets a local visit go on to standard input, where reaching the end makes KeysEnded
    // true.
    restored_ = false;
    terminal_failed_ = true;
  }
}

void CursesConsole::ReadStandardInput() {
  if (input_ended_) return;
  pollfd watch{options_.in_fd, POLLIN, 0};
  // A poll without waiting comes first, so the read below does not hold up the door when nothing
  // has been typed.
  if (poll(&watch, 1, 0) != 1) return;
  if (watch.revents & POLLNVAL) {
    input_ended_ = true;
    return;
  }
  char buffer[512];
  ssize_t n = read(options_.in_fd, buffer, sizeof buffer);
  if (n > 0) {
    keys_.insert(keys_.end(), buffer, buffer + n);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    input_ended_ = true;
  }
}

// Waits without a time limit until a byte is queued, and returns 0 when there is no descriptor to
// wait on.
uint8_t CursesConsole::ReadKey() {
  while (!KeyPending()) {
    pollfd watch{input_fd(), POLLIN, 0};
    if (watch.fd < 0) return 0;
    poll(&watch, 1, -1);
  }
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

// A hang-up or termination signal ends a local visit as the end of its
// keyboard would; a remote one is ended by the line's carrier.
bool CursesConsole::KeysEnded() {
  // Input that has ended still counts as alive until the queued bytes have been read.
  return HangupSignalled() || (input_ended_ && keys_.empty());
}

void CursesConsole::Report(std::string_view line) {
  // Stays silent while a terminal is in use, where the text would spoil the picture, and when
  // standard error leads to the same place as standard output.
  if (UsingTerminal() || SameFile(options_.err_fd, options_.out_fd)) return;
  std::string text(line);
  text += '\n';
  WriteAll(options_.err_fd, text);
}

void CursesConsole::Restore() { GiveBack(true); }

// Ends the session in a fixed order: the last screen is written while the terminal description is
// still loaded, then the modes are put back, then the streams are closed. A second call finds no
// session and no device and changes nothing.
void CursesConsole::GiveBack(bool keep_screen) {
  if (curses_) {
    const CursesLibrary& nc = *library_;
    nc.set_term(curses_->screen);
    nc.endwin();
    // Curses leaves the terminal's alternate screen, if it has one, and the
    // last screen with it; the terminal's description still serves to draw
    // it again on the screen the terminal is back on.
    if (keep_screen && painted_row_ != 0) {
      // WriteAll goes round the stream's buffer, so what curses left in it must go out before the
      // picture.
      fflush(curses_->out);
      WriteAll(fileno(curses_->out), LastScreenBytes());
    }
    nc.delscreen(curses_->screen);
    fflush(curses_->out);
    if (curses_->have_saved) {
      tcsetattr(fileno(curses_->out), TCSADRAIN, &curses_->saved);
      // The signal handler must forget the descriptor before it is closed, or it could act on a
      // number that has since been reused.
      ForgetRestoreOnFatalSignal(fileno(curses_->out));
    }
    fclose(curses_->in);
    fclose(curses_->out);
    curses_.reset();
  }
  if (active_console == this) active_console = nullptr;
  if (device_fd_ >= 0) close(device_fd_);
  device_fd_ = -1;
  restored_ = true;
}

namespace {

// tputs takes a plain function with no argument for context, so the target string is passed
// through this pointer, set only during the call.
std::string* capability_sink = nullptr;

int SinkByte(int byte) {
  capability_sink->push_back(static_cast<char>(byte));
  return byte;
}

// Appends a terminfo capability, with up to one number, when the terminal has it.
void AppendCapability(const CursesLibrary& nc, std::string& out, const char* name,
                      int number = -1) {
  char* text = nc.tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
  if (number >= 0) text = nc.tiparm(text, number);
  if (text == nullptr) return;
  capability_sink = &out;
  nc.tputs(text, 1, SinkByte);
  capability_sink = nullptr;
}

}  // namespace

// The painted screen as the terminal's own codes, row after row from where
// the cursor stands, without the blank rows below the last text; the cursor
// ends on the line after it, with the attributes reset.
std::string CursesConsole::LastScreenBytes() {
  const CursesLibrary& nc = *library_;
  int rows = std::min(kScreenRows, *nc.LINES), columns = std::min(kScreenColumns, *nc.COLS);
  auto cell = [&](int row, int column) -> const Cell& {
    return painted_[static_cast<size_t>(row * kScreenColumns + column)];
  };
  // A space or zero on black counts as blank whatever its foreground; on a coloured background it
  // shows and is kept.
  auto blank = [&](const Cell& c) { return (c.ch == ' ' || c.ch == 0) && (c.attr & 0x70) == 0; };
  // Stays -1 for a blank screen, and the result is then a lone carriage return.
  int last_row = -1;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      if (!blank(cell(row, column))) last_row = row;
  std::string out = "\r";
  for (int row = 0; row <= last_row; ++row) {
    int end = columns;
    while (end > 0 && blank(cell(row, end - 1))) --end;
    // No attribute equals -1, so the first cell of each row sends its full look.
    int current = -1;
    for (int column = 0; column < end; ++column) {
      const Cell& c = cell(row, column);
      if (c.attr != current) {
        current = c.attr;
        CellLook look = LookOf(c.attr, *palette_);
        // The reset comes first because it also drops the colours, which are then set anew along
        // with bold or blink.
        AppendCapability(nc, out, "sgr0");
        if (look.bold) AppendCapability(nc, out, "bold");
        if (look.blink) AppendCapability(nc, out, "blink");
        if (look.reverse) AppendCapability(nc, out, "rev");
        if (*palette_ != Palette::kMono) {
          AppendCapability(nc, out, "setaf", look.foreground);
          AppendCapability(nc, out, "setab", look.background);
        }
      }
      char32_t glyph = c.ch == 0 ? U' ' : Cp437Glyph(c.ch);
      if (!curses_->unicode && glyph >= 127) glyph = U'?';
      AppendUtf8(out, glyph);
    }
    // Reset before the line break, since some terminals fill a newly scrolled line with the
    // current background.
    AppendCapability(nc, out, "sgr0");
    out += "\r\n";
  }
  return out;
}

// Serves as the exit handler, for a program that ends through exit without destroying its console;
// it does nothing once the session has been given back.
void RestoreActiveConsole() noexcept {
  if (active_console != nullptr) active_console->Restore();
}

}  // namespace zorpy
