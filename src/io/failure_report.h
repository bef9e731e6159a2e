// A failed open, read, write or close of one of the door's files, told: the
// DOS error number for the errno, a one-line report naming it on the local
// screen, and the same with the failure's cause (the errno's own words, or
// what the code that failed knows better, such as a lock another door
// holds) for the sysop's console and the system log. Ending the run after it
// is FailFileOperation's (io/file_failure.h).
#ifndef ZORPY_IO_FAILURE_REPORT_H_
#define ZORPY_IO_FAILURE_REPORT_H_

#include <string>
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

// A failed file operation as it was told.
struct FileFailure {
  int number;        // the DOS error number, the run's exit code
  std::string what;  // what failed and why: "Error 5 opening ZORPY1.DAT: read-only"
};

// Writes the report, on a line of its own, on `screen` ("* Error 5 opening
// ZORPY1.DAT - Program Aborted!"), gives it with the cause to `console` and
// to `system_log` (when there is one), "* Error 5 opening ZORPY1.DAT:
// read-only - Program Aborted!", and returns what was told. `cause` names
// the real cause; empty, it is the errno's own words.
FileFailure ReportFileFailure(LocalConsole& screen, ConsoleDevice& console,
                              SystemLog* system_log, std::string_view file, FileOp op,
                              int error, std::string_view cause = "");

}  // namespace zorpy

#endif  // ZORPY_IO_FAILURE_REPORT_H_
