#include "archive/entry_runs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <queue>

#include "platform/write_fully.hpp"

namespace tardex::archive {

namespace {

constexpr std::size_t kChunk = 256 * 1024;     // what a spill writes at a time
constexpr std::size_t kReadAhead = 16 * 1024;  // what each run being merged reads at a time
constexpr std::size_t kMostRuns = 64;          // runs a merge reads at once
constexpr std::size_t kFixed = 4 * 8 + 4 * 4;  // a stored entry's numbers and string lengths

// What an entry costs in memory: itself and the strings too long to live inside it.
std::size_t Footprint(const Entry& e) {
  std::size_t n = sizeof(Entry);
  for (const std::string* s : {&e.Name, &e.Path, &e.Inner, &e.Link})
    if (s->capacity() > 15) n += s->capacity() + 1;
  return n;
}

void PutBytes(std::string& out, std::uint64_t n, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((n >> (8 * i)) & 0xff);
}

std::uint64_t GetNumber(const char* in, int bytes) {
  std::uint64_t n = 0;
  for (int i = 0; i < bytes; ++i)
    n |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return n;
}

void PutEntry(std::string& out, const Entry& e) {
  PutBytes(out, e.Size, 8);
  PutBytes(out, static_cast<std::uint64_t>(e.ModTime), 8);
  PutBytes(out, e.Place, 8);
  PutBytes(out, e.LinkPlace, 8);
  for (const std::string* s : {&e.Name, &e.Path, &e.Inner, &e.Link}) PutBytes(out, s->size(), 4);
  out += e.Name;
  out += e.Path;
  out += e.Inner;
  out += e.Link;
}

}  // namespace

void PutNumber(std::string& out, std::uint64_t n) { PutBytes(out, n, 8); }

void PutText(std::string& out, std::string_view text) {
  PutBytes(out, text.size(), 8);
  out += text;
}

bool TakeNumber(std::string_view& in, std::uint64_t& n) {
  if (in.size() < 8) return false;
  n = GetNumber(in.data(), 8);
  in.remove_prefix(8);
  return true;
}

bool TakeText(std::string_view& in, std::string& text) {
  std::uint64_t n = 0;
  if (!TakeNumber(in, n) || in.size() < n) return false;
  text.assign(in.data(), static_cast<std::size_t>(n));
  in.remove_prefix(static_cast<std::size_t>(n));
  return true;
}

bool ByNameThenPath(const Entry& a, const Entry& b) {
  if (const int c = a.Name.compare(b.Name); c != 0) return c < 0;
  if (const int c = a.Path.compare(b.Path); c != 0) return c < 0;
  return a.Place > b.Place;
}

bool ByPath(const Entry& a, const Entry& b) {
  if (const int c = a.Path.compare(b.Path); c != 0) return c < 0;
  return a.Place > b.Place;
}

// One run being merged: the entries held in memory, or a stretch of the scratch file read a
// little at a time.
class EntryRuns::Cursor {
 public:
  Cursor(EntryRuns& owner, std::vector<Entry>* held) : owner_(owner), held_(held) {}
  Cursor(EntryRuns& owner, Run run) : owner_(owner), at_(run.Begin), end_(run.End) {}

  // The next entry into `e`; false at the end of the run.
  bool Next(Entry& e) {
    if (held_) {
      if (next_ == held_->size()) return false;
      e = std::move((*held_)[next_++]);
      const std::size_t cost = Footprint(e);
      owner_.held_bytes_ -= cost;
      owner_.budget_.Used -= cost;
      return true;
    }
    if (!Have(kFixed)) return false;
    const char* p = buffer_.data() + start_;
    const std::size_t lengths[4] = {GetNumber(p + 32, 4), GetNumber(p + 36, 4), GetNumber(p + 40, 4),
                                    GetNumber(p + 44, 4)};
    const std::size_t whole = kFixed + lengths[0] + lengths[1] + lengths[2] + lengths[3];
    if (!Have(whole)) {
      owner_.fault_ = "a scratch file of the sort ends early";
      return false;
    }
    p = buffer_.data() + start_;
    e.Size = GetNumber(p, 8);
    e.ModTime = static_cast<std::int64_t>(GetNumber(p + 8, 8));
    e.Place = GetNumber(p + 16, 8);
    e.LinkPlace = GetNumber(p + 24, 8);
    p += kFixed;
    e.Name.assign(p, lengths[0]);
    e.Path.assign(p + lengths[0], lengths[1]);
    e.Inner.assign(p + lengths[0] + lengths[1], lengths[2]);
    e.Link.assign(p + lengths[0] + lengths[1] + lengths[2], lengths[3]);
    start_ += whole;
    return true;
  }

 private:
  // At least `n` bytes from start_ in the buffer, read from the run as needed.
  bool Have(std::size_t n) {
    if (buffer_.size() - start_ >= n) return true;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
    while (buffer_.size() < n && at_ < end_) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(end_ - at_, std::max(kReadAhead, n - buffer_.size())));
      const std::size_t had = buffer_.size();
      buffer_.resize(had + want);
      const ssize_t k = ::pread(owner_.fd_, buffer_.data() + had, want, static_cast<off_t>(at_));
      if (k <= 0) {
        if (k < 0 && errno == EINTR) {
          buffer_.resize(had);
          continue;
        }
        owner_.fault_ =
            std::string("a scratch file of the sort: ") + (k < 0 ? std::strerror(errno) : "ends early");
        buffer_.resize(had);
        return false;
      }
      buffer_.resize(had + static_cast<std::size_t>(k));
      at_ += static_cast<std::uint64_t>(k);
    }
    return buffer_.size() >= n;
  }

  EntryRuns& owner_;
  std::vector<Entry>* held_ = nullptr;
  std::size_t next_ = 0;
  std::uint64_t at_ = 0, end_ = 0;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
};

EntryRuns::EntryRuns(EntryOrder order, SortBudget& budget, std::string folder, bool arriving_in_order)
    : order_(order), budget_(budget), folder_(std::move(folder)), arriving_in_order_(arriving_in_order) {}

EntryRuns::~EntryRuns() {
  budget_.Used -= held_bytes_;
  if (fd_ >= 0) ::close(fd_);
}

void EntryRuns::Add(Entry&& entry) {
  const std::size_t cost = Footprint(entry);
  held_.push_back(std::move(entry));
  held_bytes_ += cost;
  budget_.Used += cost;
  ++count_;
  if (budget_.Used > budget_.Limit) Spill();
}

bool EntryRuns::WriteOut(const std::string& bytes) {
  if (!WriteFully(fd_, bytes, -1)) {
    fault_ = "a scratch file of the sort in " + folder_ + ": " + std::strerror(errno);
    return false;
  }
  written_ += bytes.size();
  return true;
}

// Sorts the held entries through pointers (an entry is costly to move, a pointer is not).
// Volumes that list their files in order already (ISO images, folders) cost one look.
void EntryRuns::PutInOrder() {
  if (arriving_in_order_ || std::is_sorted(held_.begin(), held_.end(), order_)) return;
  std::vector<Entry*> order(held_.size());
  for (std::size_t i = 0; i < held_.size(); ++i) order[i] = &held_[i];
  std::sort(order.begin(), order.end(), [this](const Entry* a, const Entry* b) { return order_(*a, *b); });
  std::vector<Entry> sorted;
  sorted.reserve(held_.size());
  for (Entry* e : order) sorted.push_back(std::move(*e));
  held_.swap(sorted);
}

// The held entries, in order, as one more run of the scratch file.
void EntryRuns::Spill() {
  if (held_.empty() || Failed()) return;
  if (fd_ < 0) {
    std::string name = folder_ + "/.tardex-sort-XXXXXX";
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
      fault_ = "a scratch file of the sort in " + folder_ + ": " + std::strerror(errno);
      return;
    }
    ::unlink(name.c_str());
  }
  PutInOrder();
  Run run{written_, written_};
  std::string chunk;
  chunk.reserve(kChunk + 4096);
  for (const Entry& e : held_) {
    PutEntry(chunk, e);
    if (chunk.size() >= kChunk) {
      if (!WriteOut(chunk)) return;
      chunk.clear();
    }
  }
  if (!chunk.empty() && !WriteOut(chunk)) return;
  run.End = written_;
  runs_.push_back(run);
  if (runs_.size() >= kMostRuns) Combine();
  budget_.Used -= held_bytes_;
  held_bytes_ = 0;
  std::vector<Entry>().swap(held_);
}

// Hands the entries of all `cursors` to `take` in `order`: the heads of the runs are kept in a
// heap, the least first.
void EntryRuns::Drain(std::vector<std::unique_ptr<Cursor>>& cursors, EntryOrder order,
                      const std::function<void(Entry&)>& take) {
  struct Head {
    Entry E;
    std::size_t From;
  };
  std::vector<Head> heads;
  auto later = [order](const Head& a, const Head& b) { return order(b.E, a.E); };
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    Head h{{}, i};
    if (cursors[i]->Next(h.E)) heads.push_back(std::move(h));
  }
  std::make_heap(heads.begin(), heads.end(), later);
  while (!heads.empty()) {
    std::pop_heap(heads.begin(), heads.end(), later);
    Head& h = heads.back();
    take(h.E);
    if (cursors[h.From]->Next(h.E))
      std::push_heap(heads.begin(), heads.end(), later);
    else
      heads.pop_back();
  }
}

// Many runs become one, written after them, and the room they took is given back: however
// many files a volume has, a merge reads from a bounded number of runs.
void EntryRuns::Combine() {
  std::vector<std::unique_ptr<Cursor>> cursors;
  for (const Run& run : runs_) cursors.push_back(std::make_unique<Cursor>(*this, run));
  Run combined{written_, written_};
  std::string chunk;
  Drain(cursors, order_, [&](Entry& e) {
    PutEntry(chunk, e);
    if (chunk.size() >= kChunk) {
      if (!Failed()) WriteOut(chunk);
      chunk.clear();
    }
  });
  if (!chunk.empty() && !Failed()) WriteOut(chunk);
  if (Failed()) return;
  combined.End = written_;
  ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(runs_.front().Begin),
              static_cast<off_t>(runs_.back().End - runs_.front().Begin));
  runs_.assign(1, combined);
}

void EntryRuns::Merge(std::initializer_list<EntryRuns*> sources, const std::function<void(Entry&)>& take) {
  std::vector<std::unique_ptr<Cursor>> cursors;
  EntryOrder order = nullptr;
  for (EntryRuns* s : sources) {
    order = s->order_;
    // A source that went to disk goes there whole, so that merging it holds only its read-ahead.
    if (!s->runs_.empty()) s->Spill();
    for (const Run& run : s->runs_) cursors.push_back(std::make_unique<Cursor>(*s, run));
    if (!s->held_.empty()) {
      s->PutInOrder();
      cursors.push_back(std::make_unique<Cursor>(*s, &s->held_));
    }
  }
  Drain(cursors, order, take);
  for (EntryRuns* s : sources) {
    s->budget_.Used -= s->held_bytes_;
    s->held_bytes_ = 0;
    std::vector<Entry>().swap(s->held_);
    s->runs_.clear();
    if (s->fd_ >= 0) ::close(s->fd_), s->fd_ = -1;
    s->written_ = 0;
  }
}

bool EntryRuns::WriteRun(int fd, std::uint64_t& end, std::string& fault) {
  end = 0;
  std::string chunk;
  bool ok = true;
  auto flush = [&] {
    if (ok && !WriteFully(fd, chunk, -1)) {
      ok = false;
      fault = std::string("a scratch file of the sort: ") + std::strerror(errno);
    }
    end += chunk.size();
    chunk.clear();
  };
  Merge({this}, [&](Entry& e) {
    PutEntry(chunk, e);
    if (chunk.size() >= kChunk) flush();
  });
  flush();
  if (Failed()) ok = false, fault = fault_;
  return ok;
}

void EntryRuns::AdoptRun(int fd, std::uint64_t end, std::uint64_t count) {
  if (end == 0) return;
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) {
    fault_ = std::string("a scratch file of the sort: ") + std::strerror(errno);
    return;
  }
  written_ = end;
  count_ += count;
  runs_.push_back({0, end});
}

}  // namespace tardex::archive
