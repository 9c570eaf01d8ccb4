// Art packs: the archives art groups put their screens out in (zip above
// all, also 7z, rar, lha and tar, compressed or not), read with libarchive
// from bytes the caller has read whole. An archive is hostile input: a
// member's name is only ever looked at, never used as a path, a member is
// kept only up to a size limit, and a pack that cannot be read to its end
// is a damaged one.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace glintra {

// The largest screen member taken from a pack.
inline constexpr size_t kPackMemberLimit = 16 * 1024 * 1024;

struct PackMember {
  enum class Kind { File, Directory, Link, Other };
  std::string Path;  // the member's name as the archive gives it
  Kind Type = Kind::Other;
  bool Kept = false;  // a file member the caller asked for: Bytes hold it
  std::string Bytes;
};

// Why a pack cannot be used: it is damaged (cut short, a bad checksum, a
// member that cannot be unpacked), or a member asked for is too big.
struct PackError : std::runtime_error {
  enum class Why { Damaged, TooBig };
  PackError(Why why, std::string member, const std::string& detail)
      : std::runtime_error(detail), Reason(why), Member(std::move(member)) {}
  Why Reason;
  std::string Member;  // "" when the damage is in the archive as a whole
};

// Every member of the archive in bytes, in archive order, each one read to
// its end. The content of the file members keep() says yes to is kept, and
// one of those over kPackMemberLimit throws PackError (TooBig). Returns
// false when the bytes are no archive at all (and do not begin as one).
bool ReadArtPack(std::string_view bytes, const std::function<bool(std::string_view)>& keep,
                 std::vector<PackMember>& members);

// True for a file name that says archive (.zip, .7z, .rar, .lzh, .tar.gz,
// ...; also the old BBS formats libarchive cannot read, such as .arj), so
// that such a file is never taken for a screen.
bool HasArchiveName(std::string_view path);

}  // namespace glintra
