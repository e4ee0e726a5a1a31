#include "door/catalogue/text_lines.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "door/core/errors.hpp"

namespace tardex {

namespace {

bool OneOf(std::string_view firsts, char c) { return firsts.find(c) != std::string_view::npos; }

// Up to four wanted first bytes; fewer are padded with the first.
constexpr std::size_t kVectorFirsts = 4;

#if defined(__x86_64__)
// 32 bytes at a time, on processors that have the wider compare.
__attribute__((target("avx2"))) const char* FindLineStartWide(const char* p, const char* to,
                                                              std::string_view firsts) {
  const __m256i lf = _mm256_set1_epi8('\n');
  __m256i wanted[kVectorFirsts];
  for (std::size_t i = 0; i < kVectorFirsts; ++i)
    wanted[i] = _mm256_set1_epi8(firsts[i < firsts.size() ? i : 0]);
  for (; to - p >= 32; p += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const unsigned ends = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, lf)));
    if (!ends) continue;
    const __m256i starts = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(next, wanted[0]), _mm256_cmpeq_epi8(next, wanted[1])),
        _mm256_or_si256(_mm256_cmpeq_epi8(next, wanted[2]), _mm256_cmpeq_epi8(next, wanted[3])));
    if (const unsigned hits = ends & static_cast<unsigned>(_mm256_movemask_epi8(starts)))
      return p + __builtin_ctz(hits);
  }
  return p;
}
#endif

// The first LF in [from, to) whose next byte (which may be `to` itself) is one of `firsts`.
const char* FindLineStart(const char* from, const char* to, std::string_view firsts) {
  const char* p = from;
  if (!firsts.empty() && firsts.size() <= kVectorFirsts) {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
      p = FindLineStartWide(p, to, firsts);
      if (p < to && *p == '\n' && OneOf(firsts, p[1])) return p;
    }
#endif
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i wanted[kVectorFirsts];
    for (std::size_t i = 0; i < kVectorFirsts; ++i)
      wanted[i] = _mm_set1_epi8(firsts[i < firsts.size() ? i : 0]);
    for (; to - p >= 16; p += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      const __m128i starts =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, wanted[0]), _mm_cmpeq_epi8(next, wanted[1])),
                       _mm_or_si128(_mm_cmpeq_epi8(next, wanted[2]), _mm_cmpeq_epi8(next, wanted[3])));
      const int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, lf), starts));
      if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
  }
  for (; p < to; ++p)
    if (*p == '\n' && OneOf(firsts, p[1])) return p;
  return nullptr;
}

}  // namespace

TextLineReader::TextLineReader(const std::string& path, std::size_t width, std::size_t block)
    : path_(path),
      width_(width),
      block_(block < 2 * width + 2 ? 2 * width + 2 : block),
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
  if (at_end_) return false;
  while (true) {
    const ssize_t n = ::read(fd_, buf_.get() + end_, block_ - end_);
    if (n > 0) {
      char* fresh = buf_.get() + end_;
      std::size_t got = static_cast<std::size_t>(n);
      // A DOS end-of-file mark ends the text: what stands after it is not part of the file.
      if (const void* mark = std::memchr(fresh, '\x1a', got)) {
        got = static_cast<std::size_t>(static_cast<const char*>(mark) - fresh);
        at_end_ = true;
      }
      end_ += got;
      return got > 0;
    }
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    if (errno != EINTR) throw FileError(path_, errno);
  }
}

bool TextLineReader::NextStartingWith(std::string_view firsts, std::string_view& line) {
  while (true) {
    if (begin_ == end_) {
      if (at_end_) return false;
      begin_ = end_ = 0;
      Fill();
      continue;
    }
    char* const buf = buf_.get();
    if (skipping_) {
      const char* end = static_cast<const char*>(std::memchr(buf + begin_, '\n', end_ - begin_));
      begin_ = end ? static_cast<std::size_t>(end - buf) + 1 : end_;
      skipping_ = end == nullptr;
      continue;
    }
    // At the start of a line.
    if (OneOf(firsts, buf[begin_])) return Next(line);
    // The block's last byte stays behind as a lookahead, since the byte after a line end may
    // not be here yet.
    if (const char* start = FindLineStart(buf + begin_, buf + end_ - 1, firsts)) {
      begin_ = static_cast<std::size_t>(start - buf) + 1;
      return Next(line);
    }
    // Every line start in the block was looked at; the block's last line, if it goes on into the
    // next block, is not wanted either.
    skipping_ = buf[end_ - 1] != '\n';
    begin_ = end_;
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
