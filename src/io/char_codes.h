// The control bytes the door sends and reads, and the code page 437 glyphs its
// screens are drawn with, each named once. All are char, as they go into
// strings; a key read as uint8_t compares equal to the control bytes (< 128).
#ifndef ZORPY_IO_CHAR_CODES_H_
#define ZORPY_IO_CHAR_CODES_H_

namespace zorpy {

// Control bytes.
inline constexpr char kBel = 7;
inline constexpr char kBs = 8;
inline constexpr char kTab = 9;
inline constexpr char kLf = 10;
inline constexpr char kFf = 12;
inline constexpr char kCr = 13;
inline constexpr char kAvatarCode = 22;    // ^V, followed by the code byte
inline constexpr char kCtrlX = 24;
inline constexpr char kCtrlY = 25;
inline constexpr char kAvatarRepeat = 25;  // ^Y, a character and a count
inline constexpr char kEndOfFile = 26;     // ^Z, the end mark of DOS text files
inline constexpr char kEsc = 27;
inline constexpr char kDel = 127;  // what most terminals send for Backspace

// Glyphs of code page 437.
inline constexpr char kSingleRule = static_cast<char>(196);  // ─
inline constexpr char kDoubleRule = static_cast<char>(205);  // ═
inline constexpr char kVertical = static_cast<char>(179);    // │
inline constexpr char kDownRight = static_cast<char>(218);   // ┌
inline constexpr char kDownLeft = static_cast<char>(191);    // ┐
inline constexpr char kUpRight = static_cast<char>(192);     // └
inline constexpr char kUpLeft = static_cast<char>(217);      // ┘
inline constexpr char kDoubleDownRight = static_cast<char>(213);  // ╒
inline constexpr char kDoubleDownLeft = static_cast<char>(184);   // ╕
inline constexpr char kDoubleUpRight = static_cast<char>(212);    // ╘
inline constexpr char kDoubleUpLeft = static_cast<char>(190);     // ╛
inline constexpr char kFullBlock = static_cast<char>(219);  // █
inline constexpr char kPhi = static_cast<char>(237);        // φ
inline constexpr char kDot = static_cast<char>(250);        // ·

}  // namespace zorpy

#endif  // ZORPY_IO_CHAR_CODES_H_
