#pragma once
// A volume libarchive reads (tar with or without compression, ISO 9660 with Joliet or Rock Ridge
// names, zip, 7z, lha, rar, cab, cpio, xar) from a file or a tape device, in the order the volume
// holds its files.
#include <string>

#include "archive/volume_reader.hpp"

struct archive_entry;

namespace tardex::archive {

class LibarchiveReader : public VolumeReader {
 public:
  explicit LibarchiveReader(const VolumeSource& source) : source_(source) {}
  ~LibarchiveReader() override;

  // Puts a tape in the drive (its load command) and opens the volume, refusing whatever is no
  // kind of volume the table may name (a text file libarchive would take for an mtree
  // description, an ar archive).
  bool Open() override;
  Step Next(Member& member) override;
  bool Finish(bool whole = false) override;
  std::uint64_t BytesRead() const override;

 protected:
  ssize_t ReadData(char* to, std::size_t max) override;

 private:
  bool RunLoadCommand();
  bool ReadHeader(struct archive_entry*& entry, int& result);
  Step Describe(struct archive_entry* entry, Member& member);
  std::string ArchiveError() const;

  const VolumeSource& source_;
  struct ::archive* archive_ = nullptr;
  // The first header, read by Open to learn the volume's kind, waits there for Next.
  struct archive_entry* first_entry_ = nullptr;
  int first_result_ = 0;
  bool first_waiting_ = false;
  // Headers failed one after another without the volume being read further.
  int failed_in_place_ = 0;
  std::uint64_t failed_at_ = 0;
  // The open member's data: the block libarchive gave last and what of it is left, the zeros
  // of a hole before it (or at the end) still to come, where in the member the next byte
  // stands, and whether libarchive has said its data ends.
  const char* block_ = nullptr;
  std::size_t block_left_ = 0;
  std::uint64_t zeros_ = 0;
  std::uint64_t at_ = 0;
  bool ended_ = false;
};

}  // namespace tardex::archive
