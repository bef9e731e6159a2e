// The layer's operations on the caller's line, in the serial driver's terms.
// Every one is for a caller on the line only: in local mode the callers skip
// them and the line is never touched.
#ifndef ZORPY_IO_SERIAL_LINK_H_
#define ZORPY_IO_SERIAL_LINK_H_

#include <cstdint>
#include <string_view>

#include "io/layer.h"

namespace zorpy {

struct LinkFlags {
  bool data_waiting;
  bool carrier;
};

// OpenLink's remote step: driver messages on the status row, the local bell
// off, the line taken (LastError 2 when it does not answer), a 1 s pause.
void WakeDriver(Layer& io);

// Raises or lowers DTR; nothing in local mode or before OpenLink.
void SetDtr(Layer& io, bool raise);
// Waits until everything queued for the caller has gone (after ReadyCheck).
void FlushOutput(Layer& io);
// Queues `bytes` for the caller, in UTF-8 when that is the caller's set.
void SendBytes(Layer& io, std::string_view bytes);
uint8_t ReceiveByte(Layer& io);
LinkFlags LinkStatus(Layer& io);
void PurgeReceive(Layer& io);
void DrainOutput(Layer& io);
void ReleaseDriver(Layer& io);

}  // namespace zorpy

#endif  // ZORPY_IO_SERIAL_LINK_H_
