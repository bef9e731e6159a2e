// How a run ends from deep inside a screen: DoorExit and a failed file
// operation throw ProgramEnd, and RunDoor catches it and returns the code.
#ifndef ZORPY_IO_PROGRAM_END_H_
#define ZORPY_IO_PROGRAM_END_H_

namespace zorpy {

struct ProgramEnd {
  int exit_code;
};

}  // namespace zorpy

#endif  // ZORPY_IO_PROGRAM_END_H_
