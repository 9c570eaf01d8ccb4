/*
 * Makes a uniquely named directory, keeps its path for the object's life and deletes the whole
 * tree at the end; the methods take names relative to that path. Reading and writing through the
 * object throws on failure to open, so a broken setup stops the test instead of looking like an
 * empty file.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace glintra::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the pattern has
  // to be a writable string.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/glintra-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TempDir: mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code remove_all reports failure without throwing; an exception leaving a
  // destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(std::string_view name, std::string_view content) const {
  std::filesystem::path p = File(name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("TempDir: cannot write " + p.string());
  return p.string();
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream in(File(name), std::ios::binary);
  if (!in) throw std::runtime_error("TempDir: cannot read " + File(name));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::Exists(std::string_view name) const {
  std::error_code ec;
  return std::filesystem::exists(File(name), ec);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace glintra::test
