// The rules of a screen file (.ANS) that are not ANSI: where its art ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace glintra {

// How many bytes of a screen file are art: up to the first Ctrl-Z, or, when
// the file ends in a valid SAUCE record (with its optional COMNT block), up
// to the last Ctrl-Z before that block.
size_t ScreenFileLength(std::string_view file);

}  // namespace glintra
