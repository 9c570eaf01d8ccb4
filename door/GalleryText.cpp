// Small text helpers in the BASIC manner the gallery's files and screens
// were first written in.
#include <cctype>
#include <cstdlib>

#include "Door.h"
#include "Gallery.h"

namespace glintra {

double BasicVal(std::string_view text) {
  // VAL skips blanks, tabs and line feeds anywhere and stops at the first
  // character that cannot continue a number.
  std::string packed;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') packed += c;
  }
  size_t end = 0;
  if (end < packed.size() && (packed[end] == '-' || packed[end] == '+')) ++end;
  while (end < packed.size() && std::isdigit(static_cast<unsigned char>(packed[end]))) ++end;
  if (end < packed.size() && packed[end] == '.') {
    ++end;
    while (end < packed.size() && std::isdigit(static_cast<unsigned char>(packed[end]))) ++end;
  }
  std::string number = packed.substr(0, end);
  if (number.empty() || number == "-" || number == "+") return 0;
  return std::strtod(number.c_str(), nullptr);
}

void Print(const std::string& text, int fg, int bg, int row, int col, int newLine) {
  DoorPrint(text, fg, bg, 0, 0, row, col, newLine, 0, 0, 0);
}

char AskKey(std::string_view keys, int echoFg, int echoBg, int autoEnter, int promptFg, int row,
            int col) {
  for (;;) {
    DoorInput(1, 0, echoFg, echoBg, autoEnter, "", promptFg, 0, row, col, 1);
    std::string answer = UpperAscii(Session().Answer);
    if (answer.size() == 1 && keys.find(answer[0]) != std::string_view::npos) return answer[0];
  }
}

}  // namespace glintra
