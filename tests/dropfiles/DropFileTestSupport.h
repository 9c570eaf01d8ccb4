// Drop-file texts and binary records for the drop-file tests. Fixtures
// are built here in the tests, small and readable.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "DropFiles.h"
#include "RunTimeError.h"
#include "TempDir.h"

namespace glintra {

using test::FileBytes;
using test::TempDir;

// Lines joined with the given line end after each.
inline std::string JoinLines(const std::vector<std::string>& lines,
                             const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// A fixed moment for the readers that take the current time.
inline DateTime TenPast10() { return DateTime{1996, 3, 15, 10, 10, 0}; }

// Little-endian fields of a binary record built in a test.
inline void PutLe(std::string& image, size_t offset, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) image[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
inline void PutField(std::string& image, size_t offset, const std::string& text) {
  image.replace(offset, text.size(), text);
}
inline uint32_t GetLe(const std::string& image, size_t offset, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(image[offset + i])) << (8 * i);
  }
  return value;
}

// Cuts the file at path to every length of full and runs step on each: a
// reader must fill the session or stop with one of the ways a reader stops,
// never crash or throw anything else. Every writeEvery-th cut that reads
// also goes through step's write-back (writes are synced, so not all).
inline void ExpectEveryCutReadsOrStops(const std::string& path, const std::string& full,
                                       const std::function<void(bool writeBack)>& step,
                                       size_t writeEvery = 23) {
  for (size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE("cut at " + std::to_string(n) + " of " + std::to_string(full.size()));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << full.substr(0, n);
    try {
      step(n % writeEvery == 0 || n == full.size());
    } catch (const SilentEnd&) {
    } catch (const PcboardSysTooShort&) {
    } catch (const DropFileMissing&) {
    } catch (const DamagedDropFile&) {
    } catch (const RunTimeError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unexpected exception: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "unexpected exception";
    }
  }
}

}  // namespace glintra
