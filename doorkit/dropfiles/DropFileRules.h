// What every drop-file reader and writer shares: reading the lines of a text
// drop file, the conversions from text to session values, and the tables of
// lines that say which line feeds which session field and how it goes back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Clock.h"
#include "DoorSession.h"

namespace glintra::dropfiles {

// The 16-bit and 32-bit session fields are both int here, so one member
// pointer type serves both; the width lives in the line table.
static_assert(std::is_same_v<int32_t, int>);

// --- Text helpers in the sense of the BASIC the BBS files were made for.

std::string TrimSpaces(std::string_view text);  // spaces only, not tabs
std::string TrimLeadingSpaces(std::string_view text);
std::string TrimTrailingSpaces(std::string_view text);
std::string UpperCase(std::string_view text);
// LEFT$, MID$ (1-based start; length npos = to the end), RIGHT$, clamped to
// the text so that short texts give short results instead of failing.
std::string LeftOf(std::string_view text, size_t count);
std::string MidOf(std::string_view text, size_t start, size_t count = std::string_view::npos);
std::string RightOf(std::string_view text, size_t count);

// --- Conversions.

// The leading number of the text: blanks skipped, an optional sign, digits
// and a fraction; reading stops at the first character that cannot go on;
// no number gives 0. Rounded to the nearest integer, halves to even, and
// held to the range of a 16-bit or 32-bit field.
int64_t LeadingNumber(std::string_view text);
int Number16(std::string_view text);
int32_t Number32(std::string_view text);
int Saturate16(int64_t value);
int32_t Saturate32(int64_t value);

// Exactly "Y" gives -1, anything else 0.
int YesNoFlag(std::string_view text);
// "Y" for a set flag, "N" otherwise.
std::string YesNoText(int flag);
// STR$: a leading blank when the number is not negative.
std::string BasicStr(int64_t value);

// The port rule: the number after the first three characters of the text;
// outside 1-15 the session is local (ComPort 0, LocalOnly 1, ConnectSpeed
// "LOCAL"). Returns whether the port was in range.
bool ApplyComPort(DoorSession& s, std::string_view portText);

// Minutes since midnight of "HH:MM": hours from the first two characters,
// minutes from the last two.
int MinuteOfTime(std::string_view hhmm);
// "HH:MM" and "MM-DD-YY" of the given moment.
std::string TimeHhMm(const DateTime& now);
std::string DateMmDdYy(const DateTime& now);
// Sets LogonTime to the current time and LogonMinute from it.
void LogonNow(DoorSession& s, const DateTime& now);
// MM/DD/YY as MM-DD-YY. A text shorter than eight characters (an empty
// line among them) is kept as read, so it goes back to the BBS unchanged.
std::string DashedDate(std::string_view mmddyy);

// The node of a DORINFOx.DEF path: the x, at least 1 (a letter gives 1).
int DorinfoNodeForPath(std::string_view path);

// --- The caller.

// What is wrong with a caller's name as a drop file gives it ("" when it
// names a caller): after its blanks it must hold a letter or a digit (A-Z,
// a-z, 0-9, or any byte from 80h up: code page 437's accented letters, or
// the UTF-8 of a name in another script) and no control character (a byte
// below 20h, or 7Fh).
std::string CallerNameFault(std::string_view name);

// Stops the reading with DamagedDropFile (lineCode, the file at path) when
// the file names no caller: error 62 when it ends before the name's first
// line (nameLine, 1-based; present lines were read), error 13 when the name
// is empty or junk. where says which lines hold the name ("line 10").
void RequireCaller(const std::string& path, int lineCode, size_t present, size_t nameLine,
                   std::string_view where, std::string_view name);

// --- Text drop files.

// Up to count lines of the file (CR LF or LF ends; reading stops at the end
// of the file), each trimmed of spaces when trim is set, and padded with
// empty lines to count. The number of lines really present goes to *present.
std::vector<std::string> ReadDropLines(const std::string& path, size_t count, bool trim,
                                       size_t* present = nullptr);
// Replaces the file whole with the lines, each ending in CR LF.
void WriteDropLines(const std::string& path, const std::vector<std::string>& lines);

// One line of a text drop file: where it goes when read, what goes back.
enum class LineAs {
  Text,      // the text field as read, written as it stands
  Number16,  // a 16-bit number, written as its decimal text
  Number32,  // a 32-bit number, written as its decimal text
  YesNo,     // "Y" gives -1, written "Y" or "N"
  YesNoOne,  // "Y" gives 1, written "Y" or "N"
  Custom,    // read and written by the row's own functions
};

using LineReadFn = void (*)(DoorSession&, const std::string&, const DateTime&);
using LineWriteFn = std::string (*)(const DoorSession&);

struct LineRule {
  LineAs As = LineAs::Text;
  std::string DoorSession::*TextField = nullptr;
  int DoorSession::*NumberField = nullptr;
  LineReadFn Read = nullptr;     // Custom rows
  LineWriteFn Write = nullptr;   // Custom rows
  bool OnlyWhenPresent = false;  // an empty line leaves the field alone
  bool Trimmed = false;          // trimmed here, for files read untrimmed
};

constexpr LineRule TextLine(std::string DoorSession::*field) {
  return {LineAs::Text, field, nullptr, nullptr, nullptr, false, false};
}
constexpr LineRule TextLineIfPresent(std::string DoorSession::*field) {
  return {LineAs::Text, field, nullptr, nullptr, nullptr, true, false};
}
constexpr LineRule Number16Line(int DoorSession::*field) {
  return {LineAs::Number16, nullptr, field, nullptr, nullptr, false, false};
}
constexpr LineRule Number32Line(int32_t DoorSession::*field) {
  return {LineAs::Number32, nullptr, field, nullptr, nullptr, false, false};
}
constexpr LineRule YesNoLine(int DoorSession::*field) {
  return {LineAs::YesNo, nullptr, field, nullptr, nullptr, false, false};
}
constexpr LineRule YesNoOneLine(int DoorSession::*field) {
  return {LineAs::YesNoOne, nullptr, field, nullptr, nullptr, false, false};
}
constexpr LineRule CustomLine(LineReadFn read, LineWriteFn write) {
  return {LineAs::Custom, nullptr, nullptr, read, write, false, false};
}
// The same rule on the line with its blanks removed first.
constexpr LineRule Trimmed(LineRule rule) {
  rule.Trimmed = true;
  return rule;
}

// Converts lines[i] by rules[i], in line order.
void ReadLinesByRules(DoorSession& s, const std::vector<std::string>& lines, const LineRule* rules,
                      size_t count, const DateTime& now);
// The first count lines as the rules write them back.
std::vector<std::string> WriteLinesByRules(const DoorSession& s, const LineRule* rules,
                                           size_t count);

}  // namespace glintra::dropfiles
