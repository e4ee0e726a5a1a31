#pragma once
// A volume's files put in order within bounded memory: they are held and sorted in runs, a run
// that outgrows the budget goes to a scratch file in the output folder (unlinked as soon as it
// is made, so nothing is left behind however the program ends), and the runs are merged back in
// order. A volume of a million files takes the memory of a few thousand.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tardex::archive {

// One file of a volume, as the catalogue and the list need it.
struct Entry {
  std::string Name;   // its 8.3 name as the search reads it ("STEM.EXT"), empty while it has none
  std::string Path;   // as the volume spells it
  std::string Inner;  // the description of the FILE_ID.DIZ inside it, in code page 437; empty for none
  std::uint64_t Size = 0;
  std::int64_t ModTime = 0;
  std::uint64_t Place = 0;  // its place on the volume: of two copies of one path, the later comes
                            // first (it is the file the volume holds now)
  // A hard link: the path and place of the member whose data it has (Link empty for a file
  // with data of its own).
  std::string Link;
  std::uint64_t LinkPlace = 0;
};

using EntryOrder = bool (*)(const Entry&, const Entry&);
bool ByNameThenPath(const Entry& a, const Entry& b);
bool ByPath(const Entry& a, const Entry& b);

// The memory all the runs of a build share.
struct SortBudget {
  std::size_t Limit = 0;
  std::size_t Used = 0;
};

class EntryRuns {
 public:
  // `folder` is where scratch files go; `arriving_in_order` when entries come already in order.
  EntryRuns(EntryOrder order, SortBudget& budget, std::string folder, bool arriving_in_order = false);
  ~EntryRuns();
  EntryRuns(const EntryRuns&) = delete;
  EntryRuns& operator=(const EntryRuns&) = delete;

  void Add(Entry&& entry);
  std::uint64_t Count() const { return count_; }
  // A scratch file that could not be written or read: the order is lost.
  bool Failed() const { return !fault_.empty(); }
  const std::string& Fault() const { return fault_; }

  // Hands every entry of all of `sources` (of one order) to `take` in that order, and empties them.
  static void Merge(std::initializer_list<EntryRuns*> sources, const std::function<void(Entry&)>& take);

  // The entries in order, written from the start of `fd` in the form of a scratch file's run (the
  // worker that read a volume hands its files so); false with `fault` set. Empties the runs.
  bool WriteRun(int fd, std::uint64_t& end, std::string& fault);
  // Takes the run [0, end) of `count` entries another wrote with WriteRun as its own (a copy of the
  // descriptor: the caller keeps `fd`). Only for runs that hold nothing yet.
  void AdoptRun(int fd, std::uint64_t end, std::uint64_t count);

 private:
  struct Run {
    std::uint64_t Begin = 0, End = 0;
  };
  class Cursor;
  void PutInOrder();
  void Spill();
  void Combine();
  static void Drain(std::vector<std::unique_ptr<Cursor>>& cursors, EntryOrder order,
                    const std::function<void(Entry&)>& take);
  bool WriteOut(const std::string& bytes);

  EntryOrder order_;
  SortBudget& budget_;
  std::string folder_;
  bool arriving_in_order_;
  std::vector<Entry> held_;
  std::size_t held_bytes_ = 0;
  std::vector<Run> runs_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
  std::uint64_t count_ = 0;
  std::string fault_;
};

// The pieces of the scratch form, for what goes along with a run: numbers of eight bytes and
// texts with their length before them. Take* false when `in` ends early.
void PutNumber(std::string& out, std::uint64_t n);
void PutText(std::string& out, std::string_view text);
bool TakeNumber(std::string_view& in, std::uint64_t& n);
bool TakeText(std::string_view& in, std::string& text);

}  // namespace tardex::archive
