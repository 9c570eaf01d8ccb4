// Fields of the binary records of the PCBOARD.SYS family, decoded and
// encoded at their offsets: little-endian integers, fixed text fields
// (space-padded when written) and one-byte fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glintra::dropfiles {

inline uint32_t GetLittleEndian(std::string_view image, size_t offset, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(image[offset + i])) << (8 * i);
  }
  return value;
}

inline void PutLittleEndian(std::string& image, size_t offset, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    image[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

inline int GetByte(std::string_view image, size_t offset) {
  return static_cast<unsigned char>(image[offset]);
}
inline int GetInt16(std::string_view image, size_t offset) {
  return static_cast<int16_t>(GetLittleEndian(image, offset, 2));
}
inline int GetUint16(std::string_view image, size_t offset) {
  return static_cast<int>(GetLittleEndian(image, offset, 2));
}
inline int32_t GetInt32(std::string_view image, size_t offset) {
  return static_cast<int32_t>(GetLittleEndian(image, offset, 4));
}

// The caller has checked that value fits a byte.
inline void PutByte(std::string& image, size_t offset, int value) {
  image[offset] = static_cast<char>(value);
}
// The low 16 bits of the value, as a counter the BBS keeps unsigned.
inline void PutLow16(std::string& image, size_t offset, int64_t value) {
  PutLittleEndian(image, offset, static_cast<uint32_t>(value), 2);
}
inline void PutInt32(std::string& image, size_t offset, int32_t value) {
  PutLittleEndian(image, offset, static_cast<uint32_t>(value), 4);
}

// All width bytes of a text field.
inline std::string GetRawText(std::string_view image, size_t offset, size_t width) {
  return std::string(image.substr(offset, width));
}
// The value cut to the width or padded with spaces.
inline void PutText(std::string& image, size_t offset, size_t width, std::string_view value) {
  std::string field(value.substr(0, width));
  field.resize(width, ' ');
  image.replace(offset, width, field);
}

}  // namespace glintra::dropfiles
