// Everything the door knows of the machine it runs on, in the spirit of an
// Env: the door's code above host/ reaches the operating system only here.
#ifndef ZORPY_HOST_ENV_H_
#define ZORPY_HOST_ENV_H_

#include "host/clock.h"
#include "host/console_device.h"
#include "host/files.h"
#include "host/input_wait.h"
#include "host/line.h"
#include "host/speaker.h"
#include "host/system_log.h"

namespace zorpy {

struct Env {
  Clock* clock;
  Files* files;
  Line* line;
  ConsoleDevice* console;
  Speaker* speaker;
  // Where failure reports go besides the sysop's screen; none when null.
  SystemLog* system_log = nullptr;
  // The wait for the caller's bytes and the sysop's keys; a run that is
  // never asked for a key may leave it null.
  InputWait* input = nullptr;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_ENV_H_
