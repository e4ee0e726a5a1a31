#pragma once
// The sysop's text files read a line at a time in large blocks, each line cut to the width looked
// at, so that a line of any length costs no more memory than the block. LF ends a line (a CR
// before it too), a last line without one counts, and a DOS end-of-file mark ends the text.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "door/catalogue/line_starts.hpp"

namespace tardex {

class TextLineReader {
 public:
  // Opens `path` for reading; a file that cannot be opened throws FileError.
  TextLineReader(const std::string& path, std::size_t width, std::size_t block = kDefaultBlock);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  // The next line without its line end, cut to `width` bytes; false when the file has no lines
  // left. The view stays valid until the next call. A failed read throws FileError.
  bool Next(std::string_view& line) {
    const char* start = buf_.get() + begin_;
    if (const char* end = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        end && !long_line_ && !std::memchr(start, kEndOfFileMark, static_cast<std::size_t>(end - start))) {
      begin_ = static_cast<std::size_t>(end - buf_.get()) + 1;
      line = Cut(start, static_cast<std::size_t>(end - start));
      return true;
    }
    return NextAcrossBlocks(line);
  }

  // The same for the next line whose first byte is one of the finder's firsts (an empty line's
  // first byte counts as its line end, CR or LF). The lines between are passed over in the same
  // pass that looks for the end-of-file mark, without being handed out: each byte of them is
  // looked at once, many at a time.
  bool NextStartingWith(const LineStartFinder& firsts, std::string_view& line);

  // The next run of whole lines as they stand in the block, each with its line end (the text's
  // last line may have none), for a caller that passes over the lines itself. The run is not cut
  // at an end-of-file mark: the caller stops there, and reads no more. A line too long for half a
  // block ends its run, cut there; the rest of it is passed over, up to its line end or a mark.
  bool NextLines(std::string_view& lines);

  void Close();

  static constexpr std::size_t kDefaultBlock = 256 * 1024;

 private:
  std::string_view Cut(const char* start, std::size_t length) const {
    if (length > 0 && start[length - 1] == '\r') --length;
    return std::string_view(start, length < width_ ? length : width_);
  }
  bool NextAcrossBlocks(std::string_view& line);
  bool FirstColumns(std::string_view& line);
  // Reads the next block; the bytes not yet used are moved up to stand right before it.
  bool Refill();
  // The end-of-file mark was reached: nothing more is read.
  void Finish() {
    at_end_ = true;
    begin_ = end_;
  }

  std::string path_;
  std::size_t width_;
  std::size_t block_;
  // Room before the block for what is left of the last one: at most half a block.
  std::size_t carry_;
  // Every block is read whole into the same place, a page boundary, so the file is read at page
  // offsets into a page-aligned buffer: the kernel copies that about twice as fast as a block
  // that starts anywhere. A finished reader's buffer is kept for the next reader of the thread (a
  // file request reads the catalogues one after another, each search anew), so that its pages
  // are not mapped, faulted in and given back for every file read.
  struct KeepForNext {
    std::size_t size;
    void operator()(char* buffer) const;
  };
  static std::unique_ptr<char[], KeepForNext> TakeBuffer(std::size_t size);
  std::unique_ptr<char[], KeepForNext> buf_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  int fd_ = -1;
  bool at_end_ = false;
  // A line longer than half a block: its first `width_` bytes, kept while the rest is skipped.
  bool long_line_ = false;
  std::string long_start_;
  // Whether the byte at `begin_` begins a line; otherwise it is inside a line of no interest.
  bool at_line_start_ = true;
  // NextLines handed out the start of a long line; the rest of it is passed over.
  bool inside_long_line_ = false;
};

}  // namespace tardex
