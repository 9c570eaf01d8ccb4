/*
 * Turns file paths into names of at most eight DOS characters, BaseNameOf taking off folders and
 * extension before DosNameOf filters what is left, and tells screen files by their extension.
 */
#include "DosName.h"

#include <algorithm>

#include "AsciiText.h"

namespace glintra {

namespace {

constexpr size_t kDosNameLength = 8;
constexpr std::string_view kDosSigns = "!#$%&'()-@^_`{}~";
constexpr std::string_view kScreenExtensions[] = {".ANS", ".ASC", ".ICE"};

bool DosNameHolds(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kDosSigns.find(c) != std::string_view::npos;
}

std::string_view LastPart(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string BaseNameOf(std::string_view path) {
  std::string_view name = LastPart(path);
  const size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool IsScreenFileName(std::string_view path) {
  const std::string upper = UpperAscii(LastPart(path));
  // A name that is nothing but an extension passes too.
  return std::any_of(std::begin(kScreenExtensions), std::end(kScreenExtensions),
                     [&](std::string_view ext) { return upper.ends_with(ext); });
}

std::string DosNameOf(std::string_view baseName) {
  std::string name;
  for (char c : UpperAscii(baseName)) {
    if (name.size() == kDosNameLength) break;
    // A dropped character takes up no place: "Night Sky" gives "NIGHTSKY", all eight letters.
    if (DosNameHolds(c)) name += c;
  }
  return name;
}

std::string ClashName(std::string_view name, int n) {
  const std::string suffix = "~" + std::to_string(n);
  // The suffix takes its room from the end: for "MYLONGNA" and 1, min(8, 8 - 2) keeps six
  // characters, while "AB" keeps both.
  const size_t keep = std::min(name.size(), kDosNameLength - suffix.size());
  return std::string(name.substr(0, keep)) + suffix;
}

}  // namespace glintra
