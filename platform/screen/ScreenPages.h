// How the door's file display splits a screen file: its lines up to the end
// of the art, whether it is an animation (sent in one piece) and how many
// pages of 21 lines the caller pages through. The door shows screens by
// these rules and the list maker's gallery check reports by them, so the
// two always agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glintra {

// Lines the file display sends before each page prompt.
inline constexpr int kScreenPageLines = 21;

// The lines of a screen file up to its end of art (ScreenFileLength), with
// CR LF or LF ends; a last line without an end counts, an end at the very
// end of the art adds no empty line.
std::vector<std::string> ScreenFileLines(std::string_view content);
// The same lines as views into content, for a display that keeps the
// file's text while it sends them: no copy of each line.
std::vector<std::string_view> ScreenFileLineViews(std::string_view content);

// True when a line moves the cursor with ESC[A, [B, [C, [D or [S (any
// letter case, no count): the display then sends the art as it stands in
// the file, line ends included, without page prompts.
bool IsAnimation(const std::vector<std::string>& lines);
bool IsAnimation(const std::vector<std::string_view>& lines);

// The pages a caller sees: one for an animation; otherwise a page prompt
// after every 21 lines and the screen cleared after it, so 50 lines are
// pages of 21, 21 and 8, and 21 lines are a full page and an empty one.
int ScreenPageCount(const std::vector<std::string>& lines);
int ScreenPageCount(const std::vector<std::string_view>& lines);

}  // namespace glintra
