// The alarm of the error screen: sweeps on the sysop's speaker, never on the
// caller's line.
#ifndef ZORPY_DOOR_ALARM_H_
#define ZORPY_DOOR_ALARM_H_

#include "io/layer.h"

namespace zorpy {

// Five rounds of a sweep from 740 Hz up to 6000 Hz, a 100 ms hold, a sweep
// from 6500 Hz down to 4440 Hz, and silence.
void Siren(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_DOOR_ALARM_H_
