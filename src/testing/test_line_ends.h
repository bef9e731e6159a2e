// The two ends of a real caller's line for tests: the door's descriptors and
// the caller's, over a socket pair, a pseudo-terminal (as a board hands it
// over: cooked, echoing) or a pair of pipes. Every wait is bounded.
#ifndef ZORPY_TESTING_TEST_LINE_ENDS_H_
#define ZORPY_TESTING_TEST_LINE_ENDS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace zorpy {

enum class LineKind { kSocket, kPty, kPipes };
inline constexpr LineKind kLineKinds[] = {LineKind::kSocket, LineKind::kPty,
                                          LineKind::kPipes};

struct LineEnds {
  explicit LineEnds(LineKind kind);
  ~LineEnds();
  LineEnds(const LineEnds&) = delete;
  LineEnds& operator=(const LineEnds&) = delete;

  // Closes a descriptor and forgets every field that holds it.
  void Close(int fd);

  // "socket", "pty" or "pipe".
  std::string name;
  int door_in = -1, door_out = -1;
  int caller_read = -1, caller_write = -1;
};

// The caller types.
void CallerWrites(const LineEnds& ends, std::string_view bytes);
// What the caller gets, until `count` bytes, the end of the line or a timeout.
std::string CallerReads(const LineEnds& ends, size_t count);
// The caller's end sees the door's end shut (end of file, or EIO on a pty).
bool CallerSeesEnd(const LineEnds& ends);
// Waits until the door's input is readable (or at its end).
void AwaitDoorInput(const LineEnds& ends);

}  // namespace zorpy

#endif  // ZORPY_TESTING_TEST_LINE_ENDS_H_
