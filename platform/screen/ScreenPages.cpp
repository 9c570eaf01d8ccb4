#include "ScreenPages.h"

#include <algorithm>
#include <iterator>

#include "ScreenModel.h"

namespace glintra {

std::vector<std::string> ScreenFileLines(std::string_view content) {
  const std::string_view art = content.substr(0, ScreenFileLength(content));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < art.size()) {
    size_t end = art.find('\n', start);
    if (end == std::string_view::npos) end = art.size();
    std::string_view line = art.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsAnimation(const std::vector<std::string>& lines) {
  static const char kMoves[] = {'A', 'B', 'C', 'D', 'S'};
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    for (size_t i = line.find('\x1b'); i != std::string::npos; i = line.find('\x1b', i + 1)) {
      if (i + 2 >= line.size() || line[i + 1] != '[') continue;
      const char c = line[i + 2];
      const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      if (std::find(std::begin(kMoves), std::end(kMoves), upper) != std::end(kMoves)) return true;
    }
    return false;
  });
}

int ScreenPageCount(const std::vector<std::string>& lines) {
  if (IsAnimation(lines)) return 1;
  return static_cast<int>(lines.size() / kScreenPageLines) + 1;
}

}  // namespace glintra
