#include "io/display/local_drawing.h"

#include <string>

#include "io/display/file_lines.h"
#include "io/run_config.h"
#include "io/text.h"

namespace zorpy {

int DrawFile(LocalConsole& screen, Pen pen, bool bell, File& file, int64_t size, uint8_t mode,
             CallerLine& line) {
  FileBytes bytes(file, size, line);
  FileLines lines(bytes, mode);
  std::string text;
  text.reserve(kMaxText + 1);
  int ends = 0;
  while (lines.Next(&text, &ends)) {
    switch (mode) {
      case kAnsi:
        RenderAnsi(screen, pen, bell, text);
        break;
      case kAvatar:
        RenderAvatar(screen, pen, bell, text);
        break;
      default:
        RenderPlain(screen, pen, bell, text);
    }
    for (int i = 0; i < ends; ++i) screen.Write("\r\n", pen.attribute);
  }
  return bytes.error();
}

int DrawPutOff(PutOffDrawing& drawing, LocalConsole& screen, CallerLine& line) {
  Pen pen{drawing.attribute, drawing.bold, drawing.blink};
  int error = drawing.file->Seek(0);
  if (error == 0)
    error = DrawFile(screen, pen, drawing.bell, *drawing.file, drawing.size, drawing.mode, line);
  drawing.file->Close();
  return error;
}

}  // namespace zorpy
