// Any bytes at all as an art pack, as glintmak --add reads one: never a
// fault, a refusal only as a PackError, no kept member over the limit, and
// every member's name made a DOS name and a printable name that keep their
// promises (at most 8 characters a DOS name can hold; nothing that could
// command the sysop's terminal).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ArtPack.h"
#include "DosName.h"
#include "GalleryCheck.h"
#include "ListCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<glintra::PackMember> members;
  try {
    glintra::ReadArtPack(bytes, glintra::IsScreenFileName, members);
  } catch (const glintra::PackError&) {
    return 0;
  }
  for (const glintra::PackMember& m : members) {
    if (m.Kept && m.Bytes.size() > glintra::kPackMemberLimit) __builtin_trap();
    const std::string name = glintra::DosNameOf(glintra::BaseNameOf(m.Path));
    if (!name.empty() && !glintra::IsDosBaseName(name)) __builtin_trap();
    for (int n = 1; n <= 9 && !name.empty(); ++n) {
      if (!glintra::IsDosBaseName(glintra::ClashName(name, n))) __builtin_trap();
    }
    for (char c : glintra::ShownPath(m.Path)) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) __builtin_trap();
    }
  }
  return 0;
}
