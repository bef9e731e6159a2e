// A failed open, read, write or close of one of the door's files, told: the
// DOS error number for the errno, and a one-line report naming it on the
// local screen, the sysop's console and the system log. Ending the run after
// it is FailFileOperation's (io/file_failure.h).
#ifndef ZORPY_IO_FAILURE_REPORT_H_
#define ZORPY_IO_FAILURE_REPORT_H_

#include <string_view>

#include "host/console_device.h"
#include "host/system_log.h"
#include "io/screen/local_console.h"

namespace zorpy {

enum class FileOp { kOpen, kRead, kWrite, kClose };

// The DOS error number for an errno from an operation of that kind.
int DosErrorNumber(int error, FileOp op);

// Whether a failed open of a file to read (a drop file, a display file)
// means there is no such file: nothing of that name, or a directory or no
// regular file there. Any other cause (too many open files, access denied)
// is a failed file operation.
bool IsMissingFile(int open_error);

// Writes the report, on a line of its own, on `screen`, gives it to
// `console` and to `system_log` (when there is one), and returns the DOS
// error number.
int ReportFileFailure(LocalConsole& screen, ConsoleDevice& console, SystemLog* system_log,
                      std::string_view file, FileOp op, int error);

}  // namespace zorpy

#endif  // ZORPY_IO_FAILURE_REPORT_H_
