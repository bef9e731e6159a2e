#include "io/file_failure.h"

#include <cerrno>
#include <string>

#include "io/program_end.h"
#include "io/text.h"

namespace zorpy {

int DosErrorNumber(int error, FileOp op) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    case EIO:
      return 100;
  }
  switch (op) {
    case FileOp::kWrite:
      return 101;
    case FileOp::kRead:
      return 100;
    case FileOp::kOpen:
    case FileOp::kClose:
      break;
  }
  return 5;
}

bool IsMissingFile(int open_error) {
  return open_error == ENOENT || open_error == ENOTDIR || open_error == EISDIR;
}

namespace {

const char* Doing(FileOp op) {
  switch (op) {
    case FileOp::kOpen:
      return "opening";
    case FileOp::kRead:
      return "reading";
    case FileOp::kWrite:
      return "writing";
    case FileOp::kClose:
      return "closing";
  }
  return "using";
}

}  // namespace

void FailFileOperation(Layer& io, std::string_view file, FileOp op, int error) {
  int number = DosErrorNumber(error, op);
  std::string line = "* Error " + DecimalText(number) + " " + Doing(op) + " " +
                     std::string(file) + " - Program Aborted!";
  if (io.screen.CursorColumn() != 1) io.screen.Write("\r\n");
  io.screen.Write(line);
  io.screen.Write("\r\n");
  io.env.console->Report(line);
  if (io.env.system_log) io.env.system_log->Failure(line);
  PrepareToWait(io);
  throw ProgramEnd{number};
}

}  // namespace zorpy
