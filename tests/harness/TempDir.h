// Scratch directories for tests: one per test, removed with everything in
// it at the end, and the bytes of a file read whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glintra::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  std::string operator/(std::string_view name) const { return File(name); }

  // Writes a file under the directory (creating its folders); returns its path.
  std::string Write(std::string_view name, std::string_view content) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // The names in the directory, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// The whole file at path ("" when it cannot be read).
std::string FileBytes(const std::string& path);

}  // namespace glintra::test
