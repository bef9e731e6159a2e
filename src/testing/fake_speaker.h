// The PC speaker for tests: records every tone set, and each silence as 0.
#ifndef ZORPY_TESTING_FAKE_SPEAKER_H_
#define ZORPY_TESTING_FAKE_SPEAKER_H_

#include <vector>

#include "host/speaker.h"

namespace zorpy {

class FakeSpeaker : public Speaker {
 public:
  void Tone(int hertz) override { settings.push_back(hertz); }
  void Off() override { settings.push_back(0); }

  std::vector<int> settings;
};

}  // namespace zorpy

#endif  // ZORPY_TESTING_FAKE_SPEAKER_H_
