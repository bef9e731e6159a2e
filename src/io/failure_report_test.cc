/*
 * Checks DosErrorNumber against a table of errno and operation pairs, both where the errno settles
 * the number and where the operation does.
 */
#include "io/failure_report.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zorpy {
namespace {

TEST(FailureReportTest, DosErrorNumberForEachErrno) {
  struct Case {
    int error;
    FileOp op;
    int number;
  };
  // ENOSPC and EIO each appear with two operations to show that a listed errno overrides the
  // operation: EIO on a write must give 100, not the 101 that kWrite alone would.
  const Case cases[] = {
      {ENOENT, FileOp::kOpen, 2},
      {ENOTDIR, FileOp::kOpen, 3},
      {ENAMETOOLONG, FileOp::kOpen, 3},
      {EMFILE, FileOp::kOpen, 4},
      {ENFILE, FileOp::kOpen, 4},
      {EACCES, FileOp::kOpen, 5},
      {EPERM, FileOp::kWrite, 5},
      {EROFS, FileOp::kOpen, 5},
      {EISDIR, FileOp::kRead, 5},
      {ETXTBSY, FileOp::kOpen, 5},
      {EBUSY, FileOp::kOpen, 5},
      {ENOSPC, FileOp::kWrite, 101},
      {ENOSPC, FileOp::kClose, 101},
      {EDQUOT, FileOp::kWrite, 101},
      {EFBIG, FileOp::kWrite, 101},
      {EIO, FileOp::kRead, 100},
      {EIO, FileOp::kWrite, 100},
      // Any other errno goes by the operation.
      {EINVAL, FileOp::kWrite, 101},
      {EBADF, FileOp::kRead, 100},
      {EINVAL, FileOp::kOpen, 5},
      {ELOOP, FileOp::kOpen, 5},
      {EBADF, FileOp::kClose, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorNumber(c.error, c.op), c.number)
        << "errno " << c.error << " op " << static_cast<int>(c.op);
  }
}

}  // namespace
}  // namespace zorpy
