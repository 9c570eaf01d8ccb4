// Memory of a job's own, taken from the system with mmap and given back
// when the job ends: a large buffer from the heap would stay with the
// process after it (a door waits for its caller long after a look-up).
#pragma once

#include <sys/mman.h>

#include <cstddef>

namespace glintra {

class MappedBuffer {
 public:
  // populate: every page made at once, for memory that is about to be
  // written all over (one fault for the lot instead of one a page).
  explicit MappedBuffer(size_t size, bool populate = false)
      : size_(size),
        data_(mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0)) {}
  ~MappedBuffer() {
    if (data_ != MAP_FAILED) munmap(data_, size_);
  }
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;
  // Null when the system had no memory to give.
  char* Data() const { return data_ == MAP_FAILED ? nullptr : static_cast<char*>(data_); }

 private:
  size_t size_;
  void* data_;
};

}  // namespace glintra
