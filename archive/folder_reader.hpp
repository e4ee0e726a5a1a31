#pragma once
// A folder as a volume: its plain files, in and under it, in name order; links are not followed.
#include <string>
#include <vector>

#include "archive/volume_reader.hpp"

namespace tardex::archive {

class FolderReader : public VolumeReader {
 public:
  explicit FolderReader(const VolumeSource& source) : source_(source) {}
  ~FolderReader() override;

  bool Open() override;
  Step Next(Member& member) override;
  // The member opened as an archive of its own, which may seek (a 7z needs to).
  std::optional<std::string> InnerCaption() override;
  bool Finish(bool whole = false) override;
  std::uint64_t BytesRead() const override { return bytes_; }

 protected:
  ssize_t ReadData(char* to, std::size_t max) override;

 private:
  void CloseMember();

  const VolumeSource& source_;
  std::vector<std::string> files_;  // relative to the folder, sorted
  std::size_t next_ = 0;
  int fd_ = -1;          // the open member
  std::string current_;  // its path
  std::uint64_t bytes_ = 0;
};

}  // namespace tardex::archive
