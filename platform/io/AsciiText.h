// Blank trimming and ASCII upper case, as the gallery's files compare names:
// only the blank (not tabs) is trimmed and only a to z change case, since
// the files are code page 437 and every other byte stands for itself.
#pragma once

#include <string>
#include <string_view>

namespace glintra {

inline std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace glintra
