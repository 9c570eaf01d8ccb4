#include "ArtPack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "AsciiText.h"

namespace glintra {

namespace {

// The first bytes of the formats read here and of their compressions: a
// file that begins as one of them and cannot be read is a damaged archive.
struct Signature {
  size_t Offset;
  std::string_view Bytes;
};
constexpr Signature kSignatures[] = {
    {0, "PK\x03\x04"},                          // zip, a member first
    {0, "PK\x05\x06"},                          // zip, empty
    {0, "PK\x07\x08"},                          // zip, spanned
    {0, "7z\xBC\xAF\x27\x1C"},                  // 7z
    {0, "Rar!\x1A\x07"},                        // rar 4 and 5
    {2, "-lh"},                                 // lha
    {0, "\x1F\x8B"},                            // gzip
    {0, "BZh"},                                 // bzip2
    {0, std::string_view("\xFD\x37zXZ\0", 6)},  // xz
    {0, "\x28\xB5\x2F\xFD"},                    // zstd
    {257, "ustar"},                             // tar
};

constexpr std::string_view kArchiveExtensions[] = {
    ".ZIP", ".7Z",  ".RAR", ".LZH", ".LHA", ".TAR", ".TGZ", ".TBZ", ".TBZ2", ".TXZ", ".TZST",
    ".GZ",  ".BZ2", ".XZ",  ".ZST", ".ARJ", ".ARC", ".ZOO", ".PAK", ".HA",   ".SQZ", ".CAB",
};

bool BeginsAsArchive(std::string_view bytes) {
  return std::any_of(std::begin(kSignatures), std::end(kSignatures), [&](const Signature& s) {
    return bytes.size() >= s.Offset + s.Bytes.size() &&
           bytes.substr(s.Offset, s.Bytes.size()) == s.Bytes;
  });
}

uint16_t Le16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A zip of no members is its end record alone (22 bytes, then its comment),
// which the reader of zip directories does not take for a zip.
bool IsEmptyZip(std::string_view bytes) {
  constexpr size_t kEndRecord = 22;
  constexpr size_t kEntriesHere = 8, kEntries = 10, kCommentLength = 20;
  return bytes.size() >= kEndRecord && bytes.substr(0, 4) == "PK\x05\x06" &&
         Le16(bytes, kEntriesHere) == 0 && Le16(bytes, kEntries) == 0 &&
         Le16(bytes, kCommentLength) == bytes.size() - kEndRecord;
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// A reader of the formats art packs come in. Zip is read through its
// central directory at the end of the file, so a zip cut short anywhere is
// refused rather than read up to the cut.
ArchivePtr NewReader() {
  ArchivePtr a(archive_read_new());
  archive_read_support_format_zip_seekable(a.get());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_filter_bzip2(a.get());
  archive_read_support_filter_xz(a.get());
  archive_read_support_filter_lzma(a.get());
  archive_read_support_filter_zstd(a.get());
  archive_read_support_filter_compress(a.get());
  return a;
}

std::string ErrorOf(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown error";
}

std::string PathOf(archive_entry* entry) {
  if (const char* p = archive_entry_pathname(entry)) return p;
  if (const char* p = archive_entry_pathname_utf8(entry)) return p;
  return {};
}

PackMember::Kind KindOf(archive_entry* entry) {
  if (archive_entry_hardlink(entry) != nullptr) return PackMember::Kind::Link;
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
      return PackMember::Kind::File;
    case AE_IFDIR:
      return PackMember::Kind::Directory;
    case AE_IFLNK:
      return PackMember::Kind::Link;
    default:
      return PackMember::Kind::Other;
  }
}

std::string OverLimit() {
  return "more than " + std::to_string(kPackMemberLimit / (1024 * 1024)) + " MB";
}

// The member's data to its end; kept in member.Bytes when member.Kept.
void ReadData(archive* a, archive_entry* entry, PackMember& member) {
  if (member.Kept && archive_entry_size_is_set(entry) &&
      archive_entry_size(entry) > static_cast<la_int64_t>(kPackMemberLimit)) {
    throw PackError(PackError::Why::TooBig, member.Path, OverLimit());
  }
  char buf[65536];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buf, sizeof buf);
    if (n == 0) return;
    // A warning here is a bad checksum: the member is not what was packed.
    if (n < 0) throw PackError(PackError::Why::Damaged, member.Path, ErrorOf(a));
    if (!member.Kept) continue;
    if (member.Bytes.size() + static_cast<size_t>(n) > kPackMemberLimit) {
      throw PackError(PackError::Why::TooBig, member.Path, OverLimit());
    }
    member.Bytes.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

bool ReadArtPack(std::string_view bytes, const std::function<bool(std::string_view)>& keep,
                 std::vector<PackMember>& members) {
  members.clear();
  if (IsEmptyZip(bytes)) return true;
  ArchivePtr a = NewReader();
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    if (!BeginsAsArchive(bytes)) return false;
    throw PackError(PackError::Why::Damaged, "",
                    "cut short, or not an archive of a kind glintmak reads");
  }
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // A warning about a header (a name in a character set it cannot
    // convert) leaves the member readable.
    if (r < ARCHIVE_WARN) {
      throw PackError(PackError::Why::Damaged, "", ErrorOf(a.get()));
    }
    PackMember member;
    member.Path = PathOf(entry);
    member.Type = KindOf(entry);
    if (member.Type == PackMember::Kind::File) {
      member.Kept = keep(member.Path);
      ReadData(a.get(), entry, member);
    }
    members.push_back(std::move(member));
  }
  return true;
}

bool HasArchiveName(std::string_view path) {
  const std::string upper = UpperAscii(path);
  return std::any_of(std::begin(kArchiveExtensions), std::end(kArchiveExtensions),
                     [&](std::string_view ext) { return upper.ends_with(ext); });
}

}  // namespace glintra
