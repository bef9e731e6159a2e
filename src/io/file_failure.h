// A failed open, read, write or close of one of the door's files ends the
// program at once: the DOS error number for the errno is the exit code, a one
// line report naming it goes to the local screen and the system log, and
// DoorExit does not run.
#ifndef ZORPY_IO_FILE_FAILURE_H_
#define ZORPY_IO_FILE_FAILURE_H_

#include <string_view>

#include "io/layer.h"

namespace zorpy {

enum class FileOp { kOpen, kRead, kWrite, kClose };

// The DOS error number for an errno from an operation of that kind.
int DosErrorNumber(int error, FileOp op);

// Whether a failed open of a file to read (a drop file, a display file)
// means there is no such file: nothing of that name, or a directory or no
// regular file there. Any other cause (too many open files, access denied)
// is a failed file operation.
bool IsMissingFile(int open_error);

[[noreturn]] void FailFileOperation(Layer& io, std::string_view file, FileOp op,
                                    int error);

}  // namespace zorpy

#endif  // ZORPY_IO_FILE_FAILURE_H_
