/*
 * Cuts a screen file's text into lines and tells from them whether it is sent whole and how many
 * pages it makes. The content is first trimmed to ScreenFileLength, then split at LF into views;
 * the string version copies those views. The animation check and the page count share one scan for
 * cursor-moving escapes, so a single such escape makes a file one page, whatever its length.
 */
#include "ScreenPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ScreenModel.h"

namespace glintra {

namespace {

bool IsMoveLetter(unsigned char c) {
  switch (c | 0x20) {  // either letter case
    case 'a':
    case 'b':
    case 'c':
    case 'd':
    case 's':
      return true;
    default:
      return false;
  }
}

// Sixteen bytes at a time: the art is full of ESC [, nearly all of them
// colours, so they are tested side by side rather than found one by one.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

bool MovesTheCursor(std::string_view line) {
  const char* p = line.data();
  const size_t n = line.size();
  size_t i = 0;
  // The third load starts two bytes on, so a round reads up to p[i + 17]. With n = 20, one round
  // tests starts 0 to 15 and the loop below takes 16 and 17.
  for (; i + 18 <= n; i += 16) {
    Bytes16 at, next, letter;
    std::memcpy(&at, p + i, sizeof at);
    std::memcpy(&next, p + i + 1, sizeof next);
    std::memcpy(&letter, p + i + 2, sizeof letter);
    const Bytes16 lower = letter | 0x20;
    // Unsigned bytes wrap, so anything below 'a' turns large and one compare covers a to d.
    const Bytes16 move = reinterpret_cast<Bytes16>(static_cast<Bytes16>(lower - 'a') < 4) |
                         reinterpret_cast<Bytes16>(lower == 's');
    const Bytes16 found = reinterpret_cast<Bytes16>(at == 0x1b) &
                          reinterpret_cast<Bytes16>(next == '[') & move;
    uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    if ((halves[0] | halves[1]) != 0) return true;
  }
  for (; i + 2 < n; ++i) {
    if (p[i] == '\x1b' && p[i + 1] == '[' && IsMoveLetter(static_cast<unsigned char>(p[i + 2]))) {
      return true;
    }
  }
  return false;
}

template <typename Text>
bool AnyMoves(const std::vector<Text>& lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](const Text& line) { return MovesTheCursor(line); });
}

template <typename Text>
int PageCount(const std::vector<Text>& lines) {
  if (AnyMoves(lines)) return 1;
  // The last page counts even when empty: 42 lines give 42 / 21 + 1 = 3 and no lines give 1.
  return static_cast<int>(lines.size() / kScreenPageLines) + 1;
}

}  // namespace

std::vector<std::string_view> ScreenFileLineViews(std::string_view content) {
  const std::string_view art = content.substr(0, ScreenFileLength(content));
  std::vector<std::string_view> lines;
  lines.reserve(32);  // a screen's worth, grown for longer files
  size_t start = 0;
  while (start < art.size()) {
    size_t end = art.find('\n', start);
    if (end == std::string_view::npos) end = art.size();
    std::string_view line = art.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ScreenFileLines(std::string_view content) {
  const std::vector<std::string_view> views = ScreenFileLineViews(content);
  // The copies own their text, so they may outlive content; the views may not.
  return std::vector<std::string>(views.begin(), views.end());
}

bool IsAnimation(const std::vector<std::string>& lines) { return AnyMoves(lines); }
bool IsAnimation(const std::vector<std::string_view>& lines) { return AnyMoves(lines); }

int ScreenPageCount(const std::vector<std::string>& lines) { return PageCount(lines); }
int ScreenPageCount(const std::vector<std::string_view>& lines) { return PageCount(lines); }

}  // namespace glintra
