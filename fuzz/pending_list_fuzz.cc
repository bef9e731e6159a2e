// The pending-list reader on any lock file. A list it takes must be exactly
// one a save could have written (the same bytes come back from its steps)
// and name nothing but the wall's own files and their temporary files; one
// it refuses says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_host.h"
#include "wall/history_file.h"
#include "wall/pending_list.h"
#include "wall/wall_files.h"

using namespace zorpy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<PendingStep> steps;
  std::string why;
  if (!ReadPendingList(bytes, &steps, &why)) {
    Expect(!why.empty(), "a list refused without a reason");
    Expect(steps.empty(), "a refused list's steps kept");
    return 0;
  }
  Expect(!steps.empty() && steps.size() <= kWallFiles.size(), "more steps than the wall has files");
  for (const PendingStep& step : steps) {
    Expect(IsWallFileName(step.target), "a target that is none of the wall's files");
    if (step.kind == PendingStep::Kind::kRename) {
      Expect(IsTempName(step.temp, step.target), "a temporary file of another pattern");
      Expect(step.temp_state.present, "a temporary file recorded as missing");
    } else {
      Expect(step.temp.empty(), "a removal or an append with a temporary file");
    }
    if (step.kind == PendingStep::Kind::kAppend) {
      Expect(SameNameIgnoringCase(step.target, kHistoryName), "an append to another file");
      Expect(step.record.ends_with("\r\n") &&
                 ParseHistoryLine(std::string_view(step.record).substr(0, step.record.size() - 2)),
             "an append of no record");
    } else {
      Expect(step.record.empty(), "a record with another step");
    }
  }
  Expect(PendingListText(steps) == bytes, "a list taken that no save writes");
  return 0;
}
