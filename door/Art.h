// Building the door's drawn screens: one line of code page 437 art with its
// own colour sequences, as the door sends it inside one DoorPrint.
#pragma once

#include <string>
#include <string_view>

namespace glintra {

// Code page 437 characters the screens are drawn with.
namespace cp {
inline constexpr unsigned char kTopLeft = 218, kTopRight = 191, kBottomLeft = 192,
                               kBottomRight = 217, kHorizontal = 196, kVertical = 179,
                               kTeeRight = 195, kTeeLeft = 180;  // tee opening right / left
inline constexpr unsigned char kFullBlock = 219, kUpperHalf = 223, kLowerHalf = 220,
                               kLeftHalf = 221, kRightHalf = 222;
inline constexpr unsigned char kDblHorizontal = 205, kDblVertical = 186, kDblTopLeft = 201,
                               kDblTopRight = 187, kDblBottomLeft = 200, kDblBottomRight = 188,
                               kDblTeeRight = 204, kDblTeeLeft = 185, kDblTeeDown = 203,
                               kDblDownSingle = 210, kDblUpSingle = 208;
}  // namespace cp

// The select-graphic-rendition sequence of an IBM colour pair, in the same
// form the framework's ColorCodes gives ("\x1b[0;31;47m").
std::string Sgr(int fg, int bg);

class ArtLine {
 public:
  // Starts with the cursor moved right by skip columns (none when 0).
  explicit ArtLine(int skip = 0);
  // Sets the colour for what follows (a sequence only when it changes).
  ArtLine& Color(int fg, int bg);
  // Appends a sequence exactly as written (for lines whose codes are fixed).
  ArtLine& Raw(std::string_view sequence);
  ArtLine& Put(unsigned char ch, int count = 1);
  ArtLine& Text(std::string_view text);
  ArtLine& Blanks(int count) { return Put(' ', count); }
  const std::string& Str() const { return text_; }

 private:
  std::string text_;
  int fg_ = -1, bg_ = -1;
};

}  // namespace glintra
