#pragma once
// The sysop's text files (area lists, tape catalogues) read one line at a time from the first, in
// large blocks. A line ends at LF, a CR before it belongs to the line end, and a last line
// without a line end still counts. Only the first columns of a line are ever looked at, so a
// line is handed out cut to a width and a line of any length costs no more memory than the block.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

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
    if (const char* end = static_cast<const char*>(std::memchr(buf_.get() + begin_, '\n', end_ - begin_));
        end && !long_line_) {
      const char* start = buf_.get() + begin_;
      begin_ = static_cast<std::size_t>(end - buf_.get()) + 1;
      line = Cut(start, static_cast<std::size_t>(end - start));
      return true;
    }
    return NextAcrossBlocks(line);
  }

  // The same for the next line whose first byte is one of `firsts` (an empty line's first byte
  // counts as its line end, CR or LF). The lines between are passed over without being handed out,
  // which is much faster when few lines can be of interest.
  bool NextStartingWith(std::string_view firsts, std::string_view& line);

  void Close();

  static constexpr std::size_t kDefaultBlock = 256 * 1024;

 private:
  std::string_view Cut(const char* start, std::size_t length) const {
    if (length > 0 && start[length - 1] == '\r') --length;
    return std::string_view(start, length < width_ ? length : width_);
  }
  bool NextAcrossBlocks(std::string_view& line);
  bool Fill();

  std::string path_;
  std::size_t width_;
  std::size_t block_;
  std::unique_ptr<char[]> buf_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  int fd_ = -1;
  bool at_end_ = false;
  // A line longer than half a block: its first `width_` bytes, kept while the rest is skipped.
  bool long_line_ = false;
  std::string long_start_;
  // Passing over a line that is of no interest, up to its line end.
  bool skipping_ = false;
};

}  // namespace tardex
