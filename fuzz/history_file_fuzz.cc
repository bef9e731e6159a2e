// The history file's reader on any bytes: read from its end in blocks, it
// must find exactly the records, and count exactly the bad lines, that a
// plain split of the whole contents into lines finds, in the reverse order;
// every record it finds must write back as a line that reads as the same
// record. The bytes are put after a run of empty lines (which are nothing)
// so that a block's edge falls inside them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_host.h"
#include "wall/history_file.h"

using namespace zorpy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t pad = 16 * 1024 - (size / 2) - (size > 0 ? data[0] % 64 : 0);
  std::string contents = std::string(pad, '\n') + std::string(input);
  FuzzHost::Node().Write(kHistoryName, contents);

  // The plain reading: every line ended by LF; what follows the last LF,
  // when it holds anything, is torn.
  std::vector<HistoryRecord> expected;
  int64_t expected_bad = 0;
  size_t at = 0;
  for (size_t lf; (lf = contents.find('\n', at)) != std::string::npos; at = lf + 1) {
    std::string_view line = std::string_view(contents).substr(at, lf - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    if (std::optional<HistoryRecord> record = ParseHistoryLine(line)) {
      expected.push_back(*record);
    } else {
      ++expected_bad;
    }
  }
  if (at < contents.size()) ++expected_bad;

  std::unique_ptr<File> file;
  Expect(FuzzHost::NodeFiles().Open(kHistoryName, OpenMode::kRead, &file) == 0,
         "the history did not open");
  std::vector<HistoryRecord> found;
  HistoryFaults faults;
  Expect(ReadHistoryBackward(
             *file, INT64_MAX,
             [&](HistoryRecord&& record) {
               found.push_back(std::move(record));
               return true;
             },
             &faults) == 0,
         "reading the history failed");
  Expect(faults.whole, "the reading did not reach the start");
  Expect(faults.bad_lines == expected_bad, "a different count of bad lines");
  Expect(found.size() == expected.size(), "a different count of records");
  for (size_t i = 0; i < found.size(); ++i) {
    Expect(found[i] == expected[expected.size() - 1 - i], "a different record, or out of order");
    std::string line = HistoryLine(found[i]);
    Expect(line.size() <= kMaxHistoryLine, "a record's line is longer than any may be");
    Expect(ParseHistoryLine(std::string_view(line).substr(0, line.size() - 2)) == found[i],
           "a record does not read back as itself");
  }
  return 0;
}
