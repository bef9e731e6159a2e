/*
 * Each sweep moves in 1 Hz steps with both ends included, 5261 tones up and 2061 down.
 */
#include "door/alarm.h"

#include "io/wait.h"

namespace zorpy {

void Siren(Layer& io) {
  Speaker& speaker = *io.env.speaker;
  for (int round = 0; round < 5; ++round) {
    for (int hertz = 740; hertz <= 6000; ++hertz) speaker.Tone(hertz);
    Pause(io, 100);
    for (int hertz = 6500; hertz >= 4440; --hertz) speaker.Tone(hertz);
    speaker.Off();
  }
}

}  // namespace zorpy
