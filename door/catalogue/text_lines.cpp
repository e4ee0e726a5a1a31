#include "door/catalogue/text_lines.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "door/core/errors.hpp"

namespace tardex {

TextLineReader::TextLineReader(const std::string& path, std::size_t width, std::size_t block)
    : path_(path), width_(width), block_(block < 2 * width + 2 ? 2 * width + 2 : block),
      buf_(new char[block_]) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw FileError(path, errno);
}

TextLineReader::~TextLineReader() { Close(); }

void TextLineReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TextLineReader::Fill() {
  while (true) {
    const ssize_t n = ::read(fd_, buf_.get() + end_, block_ - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    if (errno != EINTR) throw FileError(path_, errno);
  }
}

bool TextLineReader::NextAcrossBlocks(std::string_view& line) {
  while (true) {
    const char* start = buf_.get() + begin_;
    const std::size_t held = end_ - begin_;
    const char* end = static_cast<const char*>(std::memchr(start, '\n', held));
    if (long_line_) {
      // The rest of a long line is skipped; its kept start is the line. Its CR, if any, lies far
      // beyond the kept width.
      if (end || (at_end_ && held == 0)) {
        begin_ = end ? static_cast<std::size_t>(end - buf_.get()) + 1 : end_;
        long_line_ = false;
        line = long_start_;
        return true;
      }
      begin_ = end_ = 0;
      Fill();
      continue;
    }
    if (end) {
      begin_ = static_cast<std::size_t>(end - buf_.get()) + 1;
      line = Cut(start, static_cast<std::size_t>(end - start));
      return true;
    }
    if (at_end_) {
      if (held == 0) return false;
      begin_ = end_;
      line = Cut(start, held);
      return true;
    }
    if (held > block_ / 2) {
      long_start_.assign(start, width_);
      long_line_ = true;
      begin_ = end_ = 0;
    } else {
      std::memmove(buf_.get(), start, held);
      begin_ = 0;
      end_ = held;
    }
    Fill();
  }
}

}  // namespace tardex
