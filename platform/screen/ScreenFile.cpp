// Where the art of a screen file ends: Ctrl-Z and the SAUCE record.
#include "ScreenFile.h"

namespace glintra {

namespace {

constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr size_t kSauceSize = 128;
constexpr size_t kSauceCommentCount = 104;  // byte offset in the record
constexpr size_t kCommentLine = 64;
constexpr char kCtrlZ = 0x1A;

// Where the SAUCE block (comments included) starts, or npos.
size_t SauceBlockStart(std::string_view file) {
  if (file.size() < kSauceSize) return std::string_view::npos;
  const size_t record = file.size() - kSauceSize;
  if (file.substr(record, kSauceId.size()) != kSauceId) return std::string_view::npos;
  const size_t lines = static_cast<uint8_t>(file[record + kSauceCommentCount]);
  const size_t comments = kCommentId.size() + lines * kCommentLine;
  // A comment count that does not point at a COMNT block is a common fault
  // of SAUCE writers: the record alone is taken then.
  if (lines > 0 && comments <= record &&
      file.substr(record - comments, kCommentId.size()) == kCommentId) {
    return record - comments;
  }
  return record;
}

}  // namespace

size_t ScreenFileLength(std::string_view file) {
  const size_t block = SauceBlockStart(file);
  if (block == std::string_view::npos) {
    const size_t z = file.find(kCtrlZ);
    return z == std::string_view::npos ? file.size() : z;
  }
  const size_t z = block == 0 ? std::string_view::npos : file.rfind(kCtrlZ, block - 1);
  return z == std::string_view::npos ? block : z;
}

}  // namespace glintra
