/*
 * Sets up a temporary directory, starts the program in it on a pseudo-terminal and turns the
 * resulting screen into values that tests can compare. File and permission changes in the
 * constructor come before the launch, so the program meets them from its start. WaitForm and
 * WaitField wait for a screen state, while Field and Snapshot read what is there at the call, so a
 * wait belongs between sending keys and reading.
 */
#include "MakerRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace glintra::test {
namespace {

// UTF-8 text split into its characters.
std::vector<std::string> Glyphs(std::string_view utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length, so the input must be valid UTF-8: 0xE2, which starts a
    // box-drawing character, means 3 bytes.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.emplace_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::string ListRecord(const std::vector<std::string>& names) {
  std::string record;
  // Names may have at most 8 bytes, and there may be at most 100, because the pad counts are
  // unsigned and would wrap. Two names fill 16 bytes and leave 784 blanks.
  for (const std::string& name : names) record += name + Blanks(8 - name.size());
  record += Blanks(800 - record.size());
  return record;
}

MakerRun::MakerRun(Setup setup) {
  if (setup.HasListFile) dir_.Write("ANSIINFO.DAT", setup.ListFile);
  if (setup.ListFileIsDirectory) ListFileAsDirectory(true);
  if (!setup.ListLink.empty()) {
    std::filesystem::create_symlink(setup.ListLink, dir_.File("ANSIINFO.DAT"));
  }
  if (setup.ListMode != 0) chmod(dir_.File("ANSIINFO.DAT").c_str(), setup.ListMode);
  // Comes last, since a directory without write permission could refuse the entries created above.
  // A mode of 0 means leave it alone.
  if (setup.DirMode != 0) chmod(dir_.Path().c_str(), setup.DirMode);
  PtyProgram::Options o;
  if (setup.Wrapper.empty() && setup.ExecPrefix.empty()) {
    o.argv = {setup.Program};
  } else {
    std::string line = setup.Wrapper.empty() ? "" : setup.Wrapper + "; ";
    // The shell takes the argument after the command string as $0, so the program's path needs no
    // quoting of its own; exec then replaces the shell with the command.
    o.argv = {"/bin/sh", "-c", line + "exec " + setup.ExecPrefix + " \"$0\"", setup.Program};
  }
  o.cwd = dir_.Path();
  o.env = {{"TERM", setup.Term},
           {"LANG", setup.Lang},
           {"LC_ALL", setup.Lang},
           {"GLINTRA_CLOCK", setup.Clock}};
  o.rows = setup.Rows;
  o.cols = setup.Cols;
  o.input = VtScreen::Input::Utf8;
  program_ = std::make_unique<PtyProgram>(o);
}

MakerRun::~MakerRun() {
  program_.reset();
  chmod(dir_.Path().c_str(), 0700);  // so that the directory can be removed
}

void MakerRun::ListFileAsDirectory(bool directory) {
  std::filesystem::path path = dir_.File("ANSIINFO.DAT");
  std::filesystem::remove_all(path);
  if (directory) std::filesystem::create_directory(path);
}

std::vector<std::string> MakerRun::DirEntries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool MakerRun::WaitForm(int current) {
  bool drawn = program_->WaitFor([&](const VtScreen& s) {
    // The cursor must also have reached the field: for field 21 that is row 3, column 24.
    return s.CharAt(24, 3) == U'└' && s.CharAt(24, 79) == U'┘' && s.RowText(25).ends_with("Exit") &&
           s.CursorRow() == FieldRow(current) && s.CursorCol() == FieldCol(current);
  });
  program_->Settle(60);
  return drawn;
}

bool MakerRun::WaitField(int n, std::string_view text) {
  std::string want(text);
  return program_->WaitFor(
      [&](const VtScreen& s) { return s.Text(FieldRow(n), FieldCol(n), 8) == want; });
}

std::string MakerRun::Field(int n) const { return Screen().Text(FieldRow(n), FieldCol(n), 8); }

std::string MakerRun::Snapshot() const {
  const VtScreen& s = Screen();
  std::string out;
  for (int r = 1; r <= s.Rows(); ++r) {
    out += s.Text(r, 1, s.Cols()) + "\n";
    for (int c = 1; c <= s.Cols(); ++c) {
      // Two letters per cell, foreground then background: colours 7 on 0 give "ha".
      out += static_cast<char>('a' + s.Fg(r, c));
      out += static_cast<char>('a' + s.Bg(r, c));
    }
    out += "\n";
  }
  return out;
}

int MakerRun::Leave() {
  Send(keys::kF10);
  return program_->WaitExit(5000);
}

void ExpectCells(const VtScreen& s, int row, int col, std::string_view utf8, int attr) {
  std::vector<std::string> glyphs = Glyphs(utf8);
  std::string joined;
  for (const std::string& g : glyphs) joined += g;
  EXPECT_EQ(s.Text(row, col, static_cast<int>(glyphs.size())), joined)
      << "at row " << row << ", column " << col;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    int c = col + static_cast<int>(i);
    EXPECT_EQ(s.Fg(row, c), attr & 0x0F) << "foreground at row " << row << ", column " << c;
    // The mask drops the top bit, so 0x9F is checked just like 0x1F: 15 on 1.
    EXPECT_EQ(s.Bg(row, c), (attr >> 4) & 0x07) << "background at row " << row << ", column " << c;
  }
}

}  // namespace glintra::test
