// A failed open, read, write or close of one of the door's files ends the
// program at once: the DOS error number for the errno is the exit code, a one
// line report naming it goes to the local screen, and with its cause to the
// system log (io/failure_report.h), and DoorExit does not run.
#ifndef ZORPY_IO_FILE_FAILURE_H_
#define ZORPY_IO_FILE_FAILURE_H_

#include <string_view>

#include "io/failure_report.h"
#include "io/layer.h"

namespace zorpy {

// Reports the failure below everything the screen is to show (a drawing put
// off is drawn first), shows both screens and ends the run, the ProgramEnd
// carrying what failed and why. `cause`, where the code that failed knows
// the cause better than the errno says it, names it.
[[noreturn]] void FailFileOperation(Layer& io, std::string_view file, FileOp op,
                                    int error, std::string_view cause = "");

}  // namespace zorpy

#endif  // ZORPY_IO_FILE_FAILURE_H_
