#include "platform/charset_probe.hpp"

#include <cctype>

namespace tardex {

std::string CharsetProbeText() {
  // Column 1, where am I, an e acute in UTF-8, where am I now; then the row is blanked again.
  return "\r\x1b[6n\xc3\xa9\x1b[6n\r\x1b[K";
}

std::vector<int> CursorReportColumns(const std::string& answer, std::string& rest) {
  std::vector<int> columns;
  std::size_t i = 0;
  while (i < answer.size()) {
    // ESC [ digits ; digits R
    std::size_t j = i;
    bool report = answer[j] == '\x1b' && ++j < answer.size() && answer[j] == '[';
    int row_digits = 0, column = 0, column_digits = 0;
    if (report) {
      for (++j; j < answer.size() && std::isdigit(static_cast<unsigned char>(answer[j])); ++j) ++row_digits;
      report = row_digits > 0 && j < answer.size() && answer[j] == ';';
    }
    if (report) {
      for (++j; j < answer.size() && std::isdigit(static_cast<unsigned char>(answer[j])); ++j) {
        column = column * 10 + (answer[j] - '0');
        ++column_digits;
      }
      report = column_digits > 0 && column_digits < 6 && j < answer.size() && answer[j] == 'R';
    }
    if (report) {
      columns.push_back(column);
      i = j + 1;
    } else {
      rest += answer[i++];
    }
  }
  return columns;
}

bool DetectUtf8(LineToCaller& line, Waiter& waiter, Clock& clock, const std::function<void()>& on_wake,
                std::string& typed, double seconds) {
  line.Write(CharsetProbeText());
  const double deadline = clock.Now() + seconds;
  std::string answer;
  std::vector<int> columns;
  while (true) {
    // A line that did not take the whole question wakes the wait as soon as it has room; what
    // it has room for goes now, or the wait would wake at once again and again.
    line.Flush();
    while (auto c = line.ReadByte()) answer += *c;
    typed.clear();
    columns = CursorReportColumns(answer, typed);
    if (columns.size() >= 2 || clock.Now() >= deadline || !line.CarrierPresent()) break;
    waiter.WaitForInput(deadline, &line);
    on_wake();
  }
  return columns.size() >= 2 && columns[1] - columns[0] == 1;
}

}  // namespace tardex
