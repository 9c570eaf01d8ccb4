#include "ScreenPages.h"

#include <algorithm>
#include <iterator>

#include "ScreenModel.h"

namespace glintra {

namespace {

template <typename Text>
bool MovesTheCursor(const Text& line) {
  static const char kMoves[] = {'A', 'B', 'C', 'D', 'S'};
  for (size_t i = line.find('\x1b'); i != Text::npos; i = line.find('\x1b', i + 1)) {
    if (i + 2 >= line.size() || line[i + 1] != '[') continue;
    const char c = line[i + 2];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (std::find(std::begin(kMoves), std::end(kMoves), upper) != std::end(kMoves)) return true;
  }
  return false;
}

template <typename Text>
bool AnyMoves(const std::vector<Text>& lines) {
  return std::any_of(lines.begin(), lines.end(), MovesTheCursor<Text>);
}

template <typename Text>
int PageCount(const std::vector<Text>& lines) {
  if (AnyMoves(lines)) return 1;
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
  return std::vector<std::string>(views.begin(), views.end());
}

bool IsAnimation(const std::vector<std::string>& lines) { return AnyMoves(lines); }
bool IsAnimation(const std::vector<std::string_view>& lines) { return AnyMoves(lines); }

int ScreenPageCount(const std::vector<std::string>& lines) { return PageCount(lines); }
int ScreenPageCount(const std::vector<std::string_view>& lines) { return PageCount(lines); }

}  // namespace glintra
