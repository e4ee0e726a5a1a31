#pragma once
// A file the door cannot go on with, a drop file above all: cut short, or a value that is no number
// where the door needs one. The message names the file and the line, so that the sysop knows what
// to mend; the door never carries on with a value made up in its place.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tardex {

struct LineFault : std::runtime_error {
  LineFault(std::string file, int line, const std::string& message)
      : std::runtime_error(message), File(std::move(file)), Line(line) {}
  std::string File;
  int Line;  // the first line missing, or the line whose value is wrong
};

// "<file> ends after line N, M lines are needed"
LineFault ShortFile(const std::string& file, std::size_t lines_read, std::size_t needed);

// "<file> line N: <what> "<value>" is no number"
LineFault NoNumber(const std::string& file, int line, std::string_view what, std::string_view value);

// The file's lines (CR LF or LF; a DOS end-of-file mark ends it), at least `needed` of them.
std::vector<std::string> LinesAtLeast(const std::string& file, const std::string& content,
                                      std::size_t needed);

// A count the board wrote on `line` of `file`: digits, blanks around them allowed, and a minus sign
// only where `negative_allowed`. Anything else is a LineFault naming the line.
long long WholeNumber(std::string_view text, const std::string& file, int line, std::string_view what,
                      bool negative_allowed = false);

}  // namespace tardex
