// A display file's drawing on the local screen, put off until the next wait
// (LocalConsole::FallBehind): the file, open and owned here so that it is
// closed with the drawing, also when the run ends before it is drawn; how
// much of it to draw and in which mode; and the colours and bell the drawing
// starts from, as they stood when the file was shown. Only data: the wait
// draws it (DrawPutOff, io/display/local_drawing.h).
#ifndef ZORPY_IO_SCREEN_PUT_OFF_DRAWING_H_
#define ZORPY_IO_SCREEN_PUT_OFF_DRAWING_H_

#include <cstdint>
#include <memory>
#include <string>

#include "host/files.h"

namespace zorpy {

struct PutOffDrawing {
  std::string name;  // for the report of a failed read
  std::unique_ptr<File> file;
  int64_t size = 0;
  uint8_t mode = 0;  // 0 plain, 1 ANSI, 2 AVATAR
  uint8_t attribute = 7;
  bool bold = false;
  bool blink = false;
  bool bell = true;
};

}  // namespace zorpy

#endif  // ZORPY_IO_SCREEN_PUT_OFF_DRAWING_H_
