#pragma once
// A file written under a scratch name in its own folder and renamed into place when whole, so
// that whoever reads it (the door, during a rebuild) sees the old file or the new one, never half.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tardex::archive {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the scratch file beside `path`; false with `fault` set when it cannot.
  bool Open(const std::string& path, std::string& fault);
  void Write(std::string_view text);
  // Writes out, syncs and renames; false with `fault` set (the old file, if any, stays).
  bool Commit(std::string& fault);
  // The scratch file's descriptor, for writing by other means (nothing buffered).
  int Descriptor() const;

  // Commits `files` as one switch (platform/switch_journal): their syncs run side by side so
  // that the file system writes them out together, then all are renamed or none, even for a
  // program killed in the middle; false with `fault` set.
  static bool CommitTogether(const std::vector<AtomicFile*>& files, std::string& fault);

  // The scratch files of this program are named .tardex-KIND-XXXXXX ("index", "tape"), each held
  // under an flock for as long as the program has it open, so that a later run tells the files a
  // killed run left from those a live one is writing.
  static void NameScratchFiles(const char* kind);
  // Removes the scratch files of this program's kind in `folder` that no live run holds.
  static void RemoveLeftScratch(const std::string& folder);

 private:
  bool WriteOut(int& saved);
  bool Finish(bool ok, int saved, std::string& fault);

  std::string path_;
  std::string scratch_;
  FILE* file_ = nullptr;
  bool failed_ = false;
  bool synced_ = false;
  int slot_ = -1;  // among the scratch files a signal takes away
};

}  // namespace tardex::archive
