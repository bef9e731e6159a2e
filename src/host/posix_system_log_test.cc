#include "host/posix_system_log.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zorpy {
namespace {

TEST(PosixSystemLogTest, AReportNamesTheNodeDirectoryItCameFrom) {
  EXPECT_EQ(SystemLogMessage("/srv/bbs/node 2", "* Error 5 opening ZORPY1.LOG - Program Aborted!"),
            "* Error 5 opening ZORPY1.LOG - Program Aborted! (node directory /srv/bbs/node 2)");
  // The node directory is where the door was started, taken at once.
  PosixSystemLog log;
  EXPECT_EQ(log.node_directory(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace zorpy
