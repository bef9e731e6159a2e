#include "io/failure_report.h"

#include <cerrno>
#include <string>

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

int ReportFileFailure(LocalConsole& screen, ConsoleDevice& console, SystemLog* system_log,
                      std::string_view file, FileOp op, int error) {
  int number = DosErrorNumber(error, op);
  std::string line = "* Error " + DecimalText(number) + " " + Doing(op) + " " +
                     std::string(file) + " - Program Aborted!";
  if (screen.CursorColumn() != 1) screen.Write("\r\n");
  screen.Write(line);
  screen.Write("\r\n");
  console.Report(line);
  if (system_log) system_log->Failure(line);
  return number;
}

}  // namespace zorpy
