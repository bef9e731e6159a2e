// A display file drawn on the local screen alone, from the file as it
// stands: its lines as ShowFile cuts them (io/display/file_lines.h), each rendered in
// the file's mode with the pen and the bell given, each line end as CR LF.
// The caller having gone ends it as it ends the caller's copy. Nothing here
// touches the caller, the run's state or LastError.
#ifndef ZORPY_IO_DISPLAY_LOCAL_DRAWING_H_
#define ZORPY_IO_DISPLAY_LOCAL_DRAWING_H_

#include <cstdint>

#include "host/files.h"
#include "io/line/caller_line.h"
#include "io/screen/local_console.h"
#include "io/screen/local_render.h"
#include "io/screen/put_off_drawing.h"

namespace zorpy {

// Draws `size` bytes of `file` from where it stands; 0, or the errno of a
// failed read (the lines before it drawn).
int DrawFile(LocalConsole& screen, Pen pen, bool bell, File& file, int64_t size, uint8_t mode,
             CallerLine& line);

// The wait's drawing of a drawing put off: from the file's start, with the
// pen it was put off with, the file closed after. 0, or the errno of a
// failed read.
int DrawPutOff(PutOffDrawing& drawing, LocalConsole& screen, CallerLine& line);

}  // namespace zorpy

#endif  // ZORPY_IO_DISPLAY_LOCAL_DRAWING_H_
