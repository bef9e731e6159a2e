/*
 * Maps an errno and the kind of operation to a DOS error number, and words the failure for those
 * who must see it. ReportFileFailure takes the number from DosErrorNumber and the verb from Doing,
 * and builds one text without the cause for the local screen and one with it for the console, the
 * optional log and the returned FileFailure. It only reports and returns.
 */
#include "io/failure_report.h"

#include <cerrno>
#include <cstring>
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
  // Reached only by an errno not listed above, so the errno wins over the operation: EIO on a
  // write gives 100, while EINVAL on a write gives 101 and on an open 5.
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

// ENOTDIR and EISDIR count as missing here although DosErrorNumber gives them 3 and 5, so a caller
// has to ask this before it reports a failure.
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

FileFailure ReportFileFailure(LocalConsole& screen, ConsoleDevice& console,
                              SystemLog* system_log, std::string_view file, FileOp op,
                              int error, std::string_view cause) {
  int number = DosErrorNumber(error, op);
  std::string failed = "Error " + DecimalText(number) + " " + Doing(op) + " " + std::string(file);
  std::string why = cause.empty() ? std::string(std::strerror(error)) : std::string(cause);
  // The local screen's line stays within its 80 columns; the sysop's
  // console and the system log have room for the cause.
  if (screen.CursorColumn() != 1) screen.Write("\r\n");
  screen.Write("* " + failed + " - Program Aborted!");
  screen.Write("\r\n");
  FileFailure told{number, failed + ": " + why};
  std::string report = "* " + told.what + " - Program Aborted!";
  console.Report(report);
  if (system_log) system_log->Failure(report);
  return told;
}

}  // namespace zorpy
