// The ncursesw calls the sysop's terminal is drawn with, loaded from the
// shared library the first time a terminal needs them. A door with no
// sysop's terminal, as on most calls under a board, never loads curses, and
// starts nearly as fast as a program over the C library alone.
#ifndef ZORPY_HOST_CURSES_LIBRARY_H_
#define ZORPY_HOST_CURSES_LIBRARY_H_

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

// <term.h> defines a macro for every terminfo capability; these collide.
#undef lines
#undef columns

namespace zorpy {

// Each function as <curses.h> and <term.h> declare it, and the library's
// variables the console reads.
#define ZORPY_CURSES_FUNCTIONS(X)                                                         \
  X(assume_default_colors) X(beep) X(clearok) X(curs_set) X(define_key) X(del_curterm)   \
  X(delscreen) X(doupdate) X(endwin) X(init_pair) X(intrflush) X(key_defined) X(keypad)  \
  X(meta) X(newterm) X(nodelay) X(noecho) X(nonl) X(raw) X(resize_term) X(set_curterm)   \
  X(set_escdelay) X(set_term) X(setcchar) X(setupterm) X(start_color) X(tigetnum)        \
  X(tigetstr) X(tiparm) X(tputs) X(wadd_wchnstr) X(werase) X(wget_wch) X(wmove)          \
  X(wnoutrefresh)

struct CursesLibrary {
#define ZORPY_CURSES_POINTER(name) decltype(&::name) name;
  ZORPY_CURSES_FUNCTIONS(ZORPY_CURSES_POINTER)
#undef ZORPY_CURSES_POINTER
  WINDOW** stdscr;
  WINDOW** curscr;
  int* LINES;
  int* COLS;
};

// The library, loaded and resolved on the first call; nullptr when it cannot
// be loaded or lacks a name, on this call and every later one.
const CursesLibrary* LoadCurses();

}  // namespace zorpy

#endif  // ZORPY_HOST_CURSES_LIBRARY_H_
