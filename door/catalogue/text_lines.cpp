#include "door/catalogue/text_lines.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "door/core/records/errors.hpp"

namespace tardex {

namespace {

constexpr std::align_val_t kPage{4096};

// The buffer a finished reader of this thread left for the next one; of two, the larger is kept.
struct SpareBuffer {
  ~SpareBuffer() {
    if (buffer) ::operator delete[](buffer, kPage);
  }
  char* buffer = nullptr;
  std::size_t size = 0;
};

thread_local SpareBuffer g_spare;

}  // namespace

std::unique_ptr<char[], TextLineReader::KeepForNext> TextLineReader::TakeBuffer(std::size_t size) {
  if (g_spare.buffer && g_spare.size >= size) {
    std::unique_ptr<char[], KeepForNext> taken(g_spare.buffer, KeepForNext{g_spare.size});
    g_spare.buffer = nullptr;
    g_spare.size = 0;
    return taken;
  }
  return std::unique_ptr<char[], KeepForNext>(static_cast<char*>(::operator new[](size, kPage)),
                                              KeepForNext{size});
}

void TextLineReader::KeepForNext::operator()(char* buffer) const {
  if (g_spare.size >= size) {
    ::operator delete[](buffer, kPage);
    return;
  }
  if (g_spare.buffer) ::operator delete[](g_spare.buffer, kPage);
  g_spare.buffer = buffer;
  g_spare.size = size;
}

TextLineReader::TextLineReader(const std::string& path, std::size_t width, std::size_t block)
    : path_(path),
      width_(width),
      block_(block < 2 * width + 2 ? 2 * width + 2 : block),
      carry_((block_ / 2 + 4095) / 4096 * 4096),
      buf_(TakeBuffer(carry_ + block_)),
      begin_(carry_),
      end_(carry_) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw FileError(path, errno);
}

TextLineReader::~TextLineReader() { Close(); }

void TextLineReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TextLineReader::Refill() {
  if (at_end_) return false;
  const std::size_t held = end_ - begin_;
  std::memmove(buf_.get() + carry_ - held, buf_.get() + begin_, held);
  begin_ = carry_ - held;
  end_ = carry_;
  while (true) {
    const ssize_t n = ::read(fd_, buf_.get() + carry_, block_);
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

bool TextLineReader::NextStartingWith(const LineStartFinder& firsts, std::string_view& line) {
  while (true) {
    if (begin_ == end_) {
      if (!Refill()) return false;
      continue;
    }
    const char* const buf = buf_.get();
    if (at_line_start_ && firsts.Wanted(buf[begin_])) return FirstColumns(line);
    // The block's last byte is the lookahead of the one before it, and is looked at on its own.
    if (const char* hit = firsts.Find(buf + begin_, buf + end_ - 1)) {
      if (*hit == kEndOfFileMark) {
        Finish();
        return false;
      }
      begin_ = static_cast<std::size_t>(hit - buf) + 1;
      return FirstColumns(line);
    }
    const char last = buf[end_ - 1];
    if (last == kEndOfFileMark) {
      Finish();
      return false;
    }
    at_line_start_ = last == '\n';
    begin_ = end_;
  }
}

// Only the line's first `width_` bytes are handed out, so only they (and the one after them, for
// the CR of a line end) are looked at here; the rest of the line is left to the finder, which
// passes over it and finds a mark in it like anywhere else.
bool TextLineReader::FirstColumns(std::string_view& line) {
  at_line_start_ = false;
  while (true) {
    const char* start = buf_.get() + begin_;
    const std::size_t look = std::min(end_ - begin_, width_ + 1);
    std::size_t length = 0;
    while (length < look && start[length] != '\n' && start[length] != kEndOfFileMark) ++length;
    if (length < look) {
      if (start[length] == kEndOfFileMark) {
        Finish();
        if (length == 0) return false;
      } else {
        begin_ += length;  // at the line end, which the finder looks at next
      }
      line = Cut(start, length);
      return true;
    }
    if (look == width_ + 1 || at_end_) {
      begin_ += look;
      line = Cut(start, look);
      return true;
    }
    Refill();  // the line's first columns go on in the next block
  }
}

bool TextLineReader::NextLines(std::string_view& lines) {
  while (true) {
    if (begin_ == end_ && !Refill()) return false;
    char* const start = buf_.get() + begin_;
    const std::size_t held = end_ - begin_;
    if (inside_long_line_) {
      const char* end = static_cast<const char*>(std::memchr(start, '\n', held));
      const std::size_t passed = end ? static_cast<std::size_t>(end - start) + 1 : held;
      if (std::memchr(start, kEndOfFileMark, passed)) {
        Finish();
        return false;
      }
      begin_ += passed;
      inside_long_line_ = !end;
      continue;
    }
    const char* last = static_cast<const char*>(memrchr(start, '\n', held));
    if (last) {
      begin_ += static_cast<std::size_t>(last - start) + 1;
    } else if (at_end_) {
      begin_ = end_;  // the text's last line, without a line end
    } else if (held > block_ / 2) {
      begin_ = end_;
      inside_long_line_ = true;
    } else {
      Refill();  // the line goes on in the next block
      continue;
    }
    lines = std::string_view(start, buf_.get() + begin_ - start);
    return true;
  }
}

// Handed out, a line leaves the reader at the start of the next one.
bool TextLineReader::NextAcrossBlocks(std::string_view& line) {
  at_line_start_ = true;
  while (true) {
    const char* start = buf_.get() + begin_;
    const std::size_t held = end_ - begin_;
    const char* end = static_cast<const char*>(std::memchr(start, '\n', held));
    // A mark inside the line ends it, and the text with it.
    if (const char* mark = static_cast<const char*>(
            std::memchr(start, kEndOfFileMark, end ? static_cast<std::size_t>(end - start) : held))) {
      Finish();
      if (long_line_) {
        long_line_ = false;
        line = long_start_;
        return true;
      }
      if (mark == start) return false;
      line = Cut(start, static_cast<std::size_t>(mark - start));
      return true;
    }
    if (long_line_) {
      // The rest of a long line is skipped; its kept start is the line. Its CR, if any, lies far
      // beyond the kept width.
      if (end || (at_end_ && held == 0)) {
        begin_ = end ? static_cast<std::size_t>(end - buf_.get()) + 1 : end_;
        long_line_ = false;
        line = long_start_;
        return true;
      }
      begin_ = end_;
      Refill();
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
      begin_ = end_;
    }
    Refill();
  }
}

}  // namespace tardex
