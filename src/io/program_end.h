// How a run ends from deep inside a screen: DoorExit and a failed file
// operation throw ProgramEnd, saying how the visit ended, and RunDoor
// catches it, logs an ending other than the door's own, and returns the code.
#ifndef ZORPY_IO_PROGRAM_END_H_
#define ZORPY_IO_PROGRAM_END_H_

#include <string>

namespace zorpy {

// How a visit ended: by the door's own ending (Q, L, the drop-file error
// screen), one of the guards' or a failed file operation.
enum class VisitEnd { kOrderly, kCarrierLost, kIdleLimit, kTimeLimit, kFileFailure };

struct ProgramEnd {
  int exit_code;
  VisitEnd how = VisitEnd::kOrderly;
  // With kFileFailure: what failed and why, "Error 5 opening ZORPY1.DAT:
  // read-only".
  std::string failure = "";
};

}  // namespace zorpy

#endif  // ZORPY_IO_PROGRAM_END_H_
