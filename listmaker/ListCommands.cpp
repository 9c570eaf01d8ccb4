/*
 * Carries out the add, list and remove commands without the form, working on the same ScreenNames
 * array that the form edits. Each command is a lambda run by RunCommand, which turns a thrown
 * CommandFailure into a message and exit code 1. Adding goes through AddPlan, which reads the
 * files and packs, settles the names and gathers the report lines in memory; after that the copies
 * are written, then the list. LoadList has to run before an AddPlan is built, because the plan
 * takes the names already listed from ScreenNames. The add and remove reports are printed after
 * the save, so a report means the change went through.
 */
#include "ListCommands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>

#include "ArtPack.h"
#include "AsciiText.h"
#include "Cp437.h"
#include "DosFile.h"
#include "DosName.h"
#include "ListMaker.h"
#include "RunTimeError.h"

namespace glintra {

namespace {

// Highest number tried with ClashName; with the plain name that makes ten candidates for a screen.
constexpr int kClashForms = 9;
// Entries are compared with this by ==, so an entry has to be padded to exactly kNameLength or the
// test for a blank one fails.
const std::string kBlankEntry(kNameLength, ' ');

// A command that cannot be done; the text says why.
struct CommandFailure {
  std::string Text;
};

std::string Described(const RunTimeError& e) {
  return std::string(e.what()) + " (error " + std::to_string(e.Number()) + ")";
}

// The key names are compared by: blanks trimmed, letters in upper case, as
// the door finds the files and the check finds names listed twice.
std::string NameKey(std::string_view name) { return UpperAscii(TrimBlanks(name)); }

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ScreenNames from the list file, blank entries closed up as a save closes
// them. A missing list is an empty one when missingIsEmpty, else a failure;
// a list that is not a regular file is never read.
void LoadList(bool missingIsEmpty) {
  // Blanks go in first, so a missing list leaves 100 blank entries and not what ScreenNames held
  // before.
  ScreenNames.fill(kBlankEntry);
  if (!DosEntryExists(kListFileName)) {
    if (missingIsEmpty) return;
    throw CommandFailure{std::string("there is no ") + kListFileName + " in this directory"};
  }
  try {
    ScreenNames = NamesOfListFile(ReadRegularFile(kListFileName));
  } catch (const RunTimeError& e) {
    throw CommandFailure{"cannot read " + Described(e)};
  }
  // After this the used entries stand at the front without gaps. AddScreens relies on it to find
  // the first free index, and ListScreens to stop at the first blank.
  CompactNames();
}

// On a compacted list this count is also the index of the first free entry.
size_t ListedCount() {
  return static_cast<size_t>(std::count_if(ScreenNames.begin(), ScreenNames.end(),
                                           [](const std::string& n) { return n != kBlankEntry; }));
}

void SaveList() {
  try {
    // The plain write is used here because SaveNames would open a window and wait for a key on a
    // terminal these commands do not start.
    WriteListFile();
  } catch (const RunTimeError& e) {
    throw CommandFailure{"cannot save " + Described(e)};
  } catch (const std::bad_alloc&) {
    // Caught here so that the message names the list; RunCommand would report the bare shortage of
    // memory.
    throw CommandFailure{"cannot save the list: out of memory"};
  }
}

// A command that changes the gallery says, when it fails, that it did not.
enum class Changes { Nothing, Gallery };

int Failed(std::ostream& err, Changes changes, const std::string& text) {
  err << "glintmak: " << text << "\n";
  if (changes == Changes::Gallery) err << "glintmak: nothing changed\n";
  return 1;
}

// What --add settles for every file before it changes anything.
class AddPlan {
 public:
  AddPlan() {
    for (const std::string& name : ScreenNames) {
      if (name != kBlankEntry) listed_.push_back(NameKey(name));
    }
  }

  // Decides what a path is. A screen file name settles it without a look for an archive; otherwise
  // ReadArtPack judges the content, and a file it does not take for an archive is treated as a
  // screen, whatever its extension.
  void AddFile(const std::string& path) {
    const std::string shown = ShownPath(path);
    std::string bytes;
    try {
      bytes = ReadRegularFile(path);
    } catch (const RunTimeError& e) {
      throw CommandFailure{"cannot read " + ShownPath(Described(e))};
    }
    if (IsScreenFileName(path)) return AddScreen(shown, bytes, BaseNameOf(path), &path);
    std::vector<PackMember> members;
    bool archive = false;
    try {
      archive = ReadArtPack(bytes, IsScreenFileName, members);
    } catch (const PackError& e) {
      throw CommandFailure{PackFailure(shown, e)};
    }
    if (!archive) {
      // A file named like an archive that cannot be read as one is refused, since it would
      // otherwise be copied and listed as a screen.
      if (HasArchiveName(path)) {
        throw CommandFailure{shown +
                             " is not an archive glintmak can read (zip, 7z, rar, lha, tar)"};
      }
      return AddScreen(shown, bytes, BaseNameOf(path), &path);
    }
    // An empty pack is reported but is no failure, and it does not count as skipped.
    if (members.empty()) lines_.push_back(shown + ": an empty archive");
    for (PackMember& m : members) AddMember(shown, m);
  }

  // The names the plan lists, in order, and the copies it makes.
  const std::vector<std::string>& NewNames() const { return newNames_; }
  struct Copy {
    std::string FileName, Bytes;
  };
  const std::vector<Copy>& Copies() const { return copies_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  size_t AlreadyListed() const { return alreadyListed_; }
  size_t Skipped() const { return skipped_; }

 private:
  // Words a PackError for the sysop. A member that is too big is refused by name; other reasons
  // count as damage, with the member named when the error carries one.
  static std::string PackFailure(const std::string& pack, const PackError& e) {
    const std::string detail = ShownPath(e.what());
    if (e.Reason == PackError::Why::TooBig) {
      return pack + ": " + ShownPath(e.Member) + " is " + detail + ": refused";
    }
    if (e.Member.empty()) return pack + " is damaged: " + detail;
    return pack + " is damaged at " + ShownPath(e.Member) + ": " + detail;
  }

  // Sorts one pack member: directories pass silently, links and other odd entries are counted and
  // reported as skipped, and so is a file the unpacker did not keep. What remains goes to
  // AddScreen.
  void AddMember(const std::string& pack, PackMember& m) {
    const std::string source = pack + ": " + ShownPath(m.Path);
    switch (m.Type) {
      case PackMember::Kind::Directory:
        return;  // its files come as members of their own
      case PackMember::Kind::Link:
        ++skipped_;
        lines_.push_back(source + ": a link, skipped");
        return;
      case PackMember::Kind::Other:
        ++skipped_;
        lines_.push_back(source + ": not a file, skipped");
        return;
      case PackMember::Kind::File:
        break;
    }
    if (!m.Kept) {
      ++skipped_;
      lines_.push_back(source + ": not a screen, skipped");
      return;
    }
    // A member has no file of its own on disk, so the null path turns off the test for a screen
    // already lying in the gallery.
    AddScreen(source, m.Bytes, BaseNameOf(m.Path), nullptr);
  }

  // A screen's content and base name; path when it is a file of its own,
  // which may be a NAME.ANS of the gallery itself.
  void AddScreen(const std::string& source, const std::string& bytes, const std::string& base,
                 const std::string* path) {
    const std::string upper = UpperAscii(base);
    // A file that already is the gallery's own NAME.ANS is listed where it lies, without a copy.
    // DosNameOf must leave the base unchanged apart from letter case, or the entry would not lead
    // back to this file: a base of sunset is checked against SUNSET.ANS.
    if (path != nullptr && !upper.empty() && DosNameOf(base) == upper &&
        UpperAscii(*path).ends_with(".ANS") && SameFile(*path, upper + ".ANS")) {
      return List(source, "a screen in the gallery", upper);
    }
    std::string name = DosNameOf(base);
    if (name.empty()) name = kNamelessScreen;
    // Form 0 is the plain name, forms 1 to 9 come from ClashName. The first free or identical file
    // wins: if SUNSET.ANS holds other bytes and the form 1 name is free, the screen is copied
    // there. Adding the same file again then finds its bytes under form 1 and makes no second
    // copy.
    for (int form = 0; form <= kClashForms; ++form) {
      const std::string candidate = form == 0 ? name : ClashName(name, form);
      const std::string fileName = candidate + ".ANS";
      switch (StateOf(fileName, bytes)) {
        case Place::Free:
          // The copy is just noted here. StateOf looks through these notes, so two different
          // screens with one base name in the same run get different files.
          copies_.push_back({fileName, bytes});
          return List(source, "copied to " + fileName, candidate);
        case Place::Same:
          return List(source,
                      "the same as " + ShownPath(ResolveDosPath(fileName)) + " in the gallery",
                      candidate);
        case Place::Other:
          break;
      }
    }
    // Running out of names fails the whole command; the screen is not passed over as a skipped
    // member would be.
    throw CommandFailure{source + ": " + name + ".ANS and " + ClashName(name, 1) + ".ANS to " +
                         ClashName(name, kClashForms) +
                         ".ANS are all other screens: no name is left for it"};
  }

  enum class Place { Free, Same, Other };

  // Whether the gallery's fileName (in any letter case, or a copy planned
  // to it) is free, holds these very bytes, or holds something else.
  Place StateOf(const std::string& fileName, const std::string& bytes) const {
    // Planned copies are looked at before the disk, since they are not there yet. Only the stored
    // name is put in upper case, so fileName has to arrive in upper case.
    for (const Copy& c : copies_) {
      if (UpperAscii(c.FileName) == fileName) return c.Bytes == bytes ? Place::Same : Place::Other;
    }
    if (!DosEntryExists(fileName)) return Place::Free;
    try {
      return ReadRegularFile(fileName) == bytes ? Place::Same : Place::Other;
    } catch (const RunTimeError&) {
      return Place::Other;  // a directory, a device, a file it may not read
    }
  }

  // Adds the name unless its key is listed already. A copy may be planned even then, as when the
  // list holds SUNSET but no SUNSET.ANS exists, so the numbers of copies and of new names can
  // differ.
  void List(const std::string& source, const std::string& what, const std::string& name) {
    const std::string key = NameKey(name);
    if (std::find(listed_.begin(), listed_.end(), key) != listed_.end()) {
      ++alreadyListed_;
      lines_.push_back(source + ": " + what + "; " + name + " is already listed");
      return;
    }
    listed_.push_back(key);
    newNames_.push_back(name);
    lines_.push_back(source + ": " + what + ", listed as " + name);
  }

  std::vector<std::string> listed_;  // keys of the names listed so far
  std::vector<std::string> newNames_;
  std::vector<Copy> copies_;
  std::vector<std::string> lines_;
  size_t alreadyListed_ = 0, skipped_ = 0;
};

// Makes the planned copies; on a failure the ones made are taken away again.
void MakeCopies(const std::vector<AddPlan::Copy>& copies, std::vector<std::string>& made) {
  for (const AddPlan::Copy& c : copies) {
    try {
      WriteNewFile(c.FileName, c.Bytes);
    } catch (const RunTimeError& e) {
      throw CommandFailure{"cannot copy to " + Described(e)};
    }
    // Noted only once the write has succeeded, so TakeBack removes just the files this run
    // created.
    made.push_back(c.FileName);
  }
}

void TakeBack(const std::vector<std::string>& made) {
  for (const std::string& name : made) {
    try {
      // A failed removal is passed over so that the other copies are still tried and the first
      // failure stays the one reported.
      RemoveFile(name);
    } catch (const RunTimeError&) {
    }
  }
}

// The entries (0-based) of the list whose name is key.
std::vector<size_t> EntriesWithKey(const std::string& key) {
  std::vector<size_t> found;
  for (size_t i = 0; i < ScreenNames.size(); ++i) {
    // Blank entries are left out because their key is empty, and an empty name given to --remove
    // would match them all.
    if (ScreenNames[i] != kBlankEntry && NameKey(ScreenNames[i]) == key) found.push_back(i);
  }
  return found;
}

// The entries a name given to --remove means: the name in any letter case,
// or, given as SUNSET.ANS, the screen SUNSET.
std::vector<size_t> EntriesNamed(std::string_view asked) {
  const std::string key = NameKey(asked);
  std::vector<size_t> found = EntriesWithKey(key);
  // The name as given is tried first, so an entry that itself reads ABCD.ANS (eight characters) is
  // found before ABCD is. Otherwise the last four characters go: SUNSET.ANS becomes SUNSET.
  if (found.empty() && key.ends_with(".ANS")) found = EntriesWithKey(key.substr(0, key.size() - 4));
  return found;
}

// "entry 3", "entries 2 and 4", "entries 1, 2 and 5", numbered from 1.
std::string EntryNumbers(const std::vector<size_t>& entries) {
  std::string text = entries.size() == 1 ? "entry " : "entries ";
  for (size_t k = 0; k < entries.size(); ++k) {
    if (k > 0) text += k + 1 == entries.size() ? " and " : ", ";
    text += std::to_string(entries[k] + 1);
  }
  return text;
}

// Catches CommandFailure and bad_alloc and nothing else, so a command has to turn a RunTimeError
// into a CommandFailure before it gets here.
int RunCommand(std::ostream& err, Changes changes, const std::function<void()>& command) {
  try {
    command();
    return 0;
  } catch (const CommandFailure& f) {
    return Failed(err, changes, f.Text);
  } catch (const std::bad_alloc&) {
    return Failed(err, changes, "out of memory");
  }
}

}  // namespace

// Walks the bytes and copies whole UTF-8 characters or writes a question mark for one byte. The
// pair C2 85, a C1 control, fails the A0 test below: C2 gives one mark, and 85, which cannot begin
// a character, gives a second.
std::string ShownPath(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence of a printable character (U+00A0 and up).
    const size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                          : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4
                                                   : 0;
    // The length is tested first, so the loop below does not read past the end when a name breaks
    // off inside a character.
    bool whole = length > 0 && i + length <= name.size();
    for (size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
    }
    // A right lead byte and right continuation bytes are not enough. After C2 a second byte below
    // A0 is a C1 control; E0 and F0 with a low second byte are overlong forms; F4 with 90 or more
    // lies beyond U+10FFFF; ED with A0 or more is a surrogate.
    if (whole && c == 0xC2) whole = static_cast<unsigned char>(name[i + 1]) >= 0xA0;
    if (whole && c == 0xE0) whole = static_cast<unsigned char>(name[i + 1]) >= 0xA0;
    if (whole && c == 0xF0) whole = static_cast<unsigned char>(name[i + 1]) >= 0x90;
    if (whole && c == 0xF4) whole = static_cast<unsigned char>(name[i + 1]) < 0x90;
    if (whole && c == 0xED) whole = static_cast<unsigned char>(name[i + 1]) < 0xA0;
    if (whole) {
      out.append(name.substr(i, length));
      i += length;
    } else {
      out += '?';
      // Only the one bad byte is passed, so the next one gets a fresh start: E2 followed by the
      // letter A comes out as a question mark and A.
      ++i;
    }
  }
  return out;
}

int AddScreens(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  return RunCommand(err, Changes::Gallery, [&] {
    LoadList(true);
    AddPlan plan;
    for (const std::string& file : files) plan.AddFile(file);
    const size_t listed = ListedCount(), adding = plan.NewNames().size();
    // Checked before the first copy is written. With 97 listed and 5 to add, 102 is over 100, and
    // the message speaks of 5 names and 3 free places.
    if (listed + adding > kNameCount) {
      throw CommandFailure{Plural(adding, "name", "names") + " to add and " +
                           Plural(kNameCount - listed, "free place", "free places") +
                           " in the list (" + std::to_string(listed) + " of " +
                           std::to_string(kNameCount) + " taken): nothing added"};
    }
    // Declared outside the try block so that the handler can see which copies exist.
    std::vector<std::string> made;
    try {
      MakeCopies(plan.Copies(), made);
      // With no new name the list file is left alone, though copies may still have been made for
      // names it already held.
      if (adding > 0) {
        std::copy(plan.NewNames().begin(), plan.NewNames().end(),
                  ScreenNames.begin() + static_cast<std::ptrdiff_t>(listed));
        // New names may be shorter than eight characters; padding restores the fixed width that
        // the comparisons with kBlankEntry need.
        for (size_t i = listed; i < listed + adding; ++i) ScreenNames[i].resize(kNameLength, ' ');
        SaveList();
      }
    } catch (...) {
      // Catches whatever was thrown, a shortage of memory included, and passes it on, so the
      // copies are gone before RunCommand says that nothing changed.
      TakeBack(made);
      throw;
    }
    for (const std::string& line : plan.Lines()) out << line << "\n";
    out << adding << " listed (" << plan.Copies().size() << " copied), " << plan.AlreadyListed()
        << " already listed, " << plan.Skipped() << " skipped; the list holds " << listed + adding
        << " of " << kNameCount << "\n";
  });
}

int ListScreens(std::ostream& out, std::ostream& err) {
  return RunCommand(err, Changes::Nothing, [&] {
    LoadList(false);
    char number[16];
    for (size_t i = 0; i < ScreenNames.size() && ScreenNames[i] != kBlankEntry; ++i) {
      std::string name = ScreenNames[i];
      // The loop has stopped at blank entries, so a character other than a space is certain to be
      // found.
      name.erase(name.find_last_not_of(' ') + 1);
      std::snprintf(number, sizeof number, "%4zu  ", i + 1);
      out << number << Cp437ToUtf8(name) << "\n";
    }
  });
}

int RemoveScreens(const std::vector<std::string>& names, std::ostream& out, std::ostream& err) {
  return RunCommand(err, Changes::Gallery, [&] {
    LoadList(false);
    std::vector<std::string> lines;
    // Marks entries while the list itself stays as loaded, so the entry numbers reported are those
    // the sysop saw before the gaps were closed.
    std::vector<bool> takenOut(ScreenNames.size(), false);
    size_t removed = 0;
    for (const std::string& asked : names) {
      const std::vector<size_t> found = EntriesNamed(asked);
      // One unknown name stops the command while ScreenNames and the file are still untouched.
      if (found.empty()) throw CommandFailure{ShownPath(asked) + " is not in the list"};
      // Entries sharing a key are marked together, so testing the first is enough. SUNSET and
      // SUNSET.ANS given together can also meet here.
      if (takenOut[found.front()]) continue;  // the same name given twice
      for (size_t entry : found) takenOut[entry] = true;
      removed += found.size();
      lines.push_back(Cp437ToUtf8(TrimBlanks(ScreenNames[found.front()])) +
                      ": taken out of the list (" + EntryNumbers(found) + ")");
    }
    for (size_t i = 0; i < ScreenNames.size(); ++i) {
      if (takenOut[i]) ScreenNames[i] = kBlankEntry;
    }
    CompactNames();
    SaveList();
    for (const std::string& line : lines) out << line << "\n";
    out << removed << " taken out, the screen files stay; the list holds " << ListedCount()
        << " of " << kNameCount << "\n";
  });
}

}  // namespace glintra
