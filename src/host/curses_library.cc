#include "host/curses_library.h"

#include <dlfcn.h>

#include <initializer_list>
#include <utility>

namespace zorpy {

namespace {

#define ZORPY_TEXT(x) #x
#define ZORPY_SONAME(major) "libncursesw.so." ZORPY_TEXT(major)
// The library of the ABI the headers describe, as the package depends on it.
constexpr const char* kLibrary = ZORPY_SONAME(NCURSES_VERSION_MAJOR);

template <typename T>
bool Resolve(void* library, const char* name, T* into) {
  *into = reinterpret_cast<T>(dlsym(library, name));
  return *into != nullptr;
}

const CursesLibrary* Load() {
  // Kept for the whole run: the sysop's terminal is given back at exit.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static CursesLibrary curses;
  bool found = true;
#define ZORPY_CURSES_RESOLVE(name) found = Resolve(library, #name, &curses.name) && found;
  ZORPY_CURSES_FUNCTIONS(ZORPY_CURSES_RESOLVE)
#undef ZORPY_CURSES_RESOLVE
  for (auto [name, into] : {std::pair{"stdscr", &curses.stdscr}, {"curscr", &curses.curscr}})
    found = Resolve(library, name, into) && found;
  for (auto [name, into] : {std::pair{"LINES", &curses.LINES}, {"COLS", &curses.COLS}})
    found = Resolve(library, name, into) && found;
  return found ? &curses : nullptr;
}

}  // namespace

const CursesLibrary* LoadCurses() {
  static const CursesLibrary* loaded = Load();
  return loaded;
}

}  // namespace zorpy
