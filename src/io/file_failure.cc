#include "io/file_failure.h"

#include "io/program_end.h"
#include "io/wait.h"

namespace zorpy {

void FailFileOperation(Layer& io, std::string_view file, FileOp op, int error,
                       std::string_view cause) {
  // The report goes on a line of its own below what the caller was shown,
  // which a drawing put off has not drawn yet.
  if (io.screen.behind()) PrepareToWait(io);
  FileFailure told =
      ReportFileFailure(io.screen, *io.env.console, io.env.system_log, file, op, error, cause);
  PrepareToWait(io);
  throw ProgramEnd{told.number, VisitEnd::kFileFailure, told.what};
}

}  // namespace zorpy
