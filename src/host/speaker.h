// The PC speaker of the sysop's machine: a tone of a frequency, or silence.
// Never the caller's. PosixSpeaker is the real one; FakeSpeaker records.
#ifndef ZORPY_HOST_SPEAKER_H_
#define ZORPY_HOST_SPEAKER_H_

namespace zorpy {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(int hertz) = 0;
  virtual void Off() = 0;
};

}  // namespace zorpy

#endif  // ZORPY_HOST_SPEAKER_H_
