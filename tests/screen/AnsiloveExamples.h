// The example screens that the ansilove package ships, for the tests and
// the benchmark of the local screen.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScreenModel.h"

namespace glintra {

// Every .ans file under the examples folder, in name order.
inline std::vector<std::filesystem::path> AnsiloveExampleFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ANSILOVE_EXAMPLES, ec)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (e.is_regular_file() && ext == ".ans") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The screen part of one file: up to its Ctrl-Z or SAUCE record.
inline std::string AnsiloveExampleScreen(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string file(std::istreambuf_iterator<char>(in), {});
  file.resize(ScreenFileLength(file));
  return file;
}

}  // namespace glintra
