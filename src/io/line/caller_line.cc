/*
 * Puts one gate in front of the line: apart from taking it and asking whether the caller has gone,
 * a call passes through only while Live() holds, and otherwise does nothing or gives an empty
 * answer.
 */
#include "io/line/caller_line.h"

#include "io/line/caller_charset.h"

namespace zorpy {

// Asks OnLine() rather than Live(), which cannot hold until the line has been taken. On false,
// `identity` is left as it was.
bool CallerLine::Take(std::string* identity) {
  if (!OnLine() || !line_->Initialise()) return false;
  // The identity is a NUL-terminated text.
  std::string text = line_->Identity();
  *identity = text.substr(0, text.find('\0'));
  return true;
}

void CallerLine::Send(std::string_view bytes) {
  if (!Live() || bytes.empty()) return;
  // Every byte for the caller passes here, so this is where they change set.
  if (settings_.Charset == CallerCharset::kUtf8) bytes = Cp437ToUtf8(bytes, utf8_);
  line_->Transmit(bytes);
}

void CallerLine::WriteOut() {
  if (Live()) line_->WriteOut();
}

LineStatus CallerLine::Poll() {
  if (!Live()) return {};
  bool data = line_->DataWaiting();
  return LineStatus{data, line_->CarrierPresent()};
}

bool CallerLine::Gone() {
  // Running is not part of this guard, because its being off is itself one of the two signs that
  // the caller has gone.
  if (!OnLine() || !state_.LayerReady) return false;
  return !state_.Running || !line_->CarrierSeen();
}

uint8_t CallerLine::Receive() { return Live() ? line_->Receive() : 0; }

void CallerLine::Purge() {
  if (Live()) line_->Purge();
}

void CallerLine::SetDtr(bool raise) {
  if (!Live()) return;
  line_->SetDtr(raise);
  dtr_lowered_ = !raise;
}

void CallerLine::Drain() {
  if (Live()) line_->Drain();
}

void CallerLine::Release() {
  if (Live()) line_->Release();
}

}  // namespace zorpy
