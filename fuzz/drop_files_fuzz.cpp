// A drop file of today's boards, any bytes at all, under the name on the input's first line (for
// DORINFOn.DEF the node too), and the door's allowance table: each is read or refused with a
// fault that names its file and a line, never anything else, and what is read is a count where
// the door needs one. A drop file that reads gives values with no line end or end-of-file mark in
// them, so that they go through the CALLINFO.BBS the converter writes unchanged; and its lines
// read the same with LF line ends as with CR LF ones.
#include <cstdint>
#include <optional>
#include <string>

#include "door/download/allowance_table.hpp"
#include "formats/callinfo.hpp"
#include "door/core/startup/drop_file_mapping.hpp"
#include "formats/line_fault.hpp"
#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

namespace {

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

void CheckValues(const DropFile& drop) {
  for (int line = 1; line <= kCallerSlots; ++line)
    if (drop.Caller[line].find_first_of("\n\x1a") != std::string::npos)
      fuzz::Finding("caller line " + std::to_string(line) + " holds a line end or an end-of-file mark");
  const CallerInfo again = ParseCallerInfo(FormatCallerInfo(drop.Caller));
  for (int line = 1; line <= kConverterLines; ++line)
    if (again[line] != drop.Caller[line])
      fuzz::Finding("caller line " + std::to_string(line) + " does not read back from CALLINFO.BBS");
}

// What reading a file came to: its values, or the line its fault names.
struct Reading {
  std::optional<DropFile> drop;
  int fault_line = 0;
};

Reading Read(DropFileKind kind, const std::string& name, const std::string& content) {
  Reading reading;
  try {
    reading.drop = ParseDropFile(kind, name, content, "Sam Sysop");
  } catch (const LineFault& fault) {
    reading.fault_line = fault.Line;
  }
  return reading;
}

bool SameReading(const Reading& a, const Reading& b) {
  if (a.drop.has_value() != b.drop.has_value()) return false;
  if (!a.drop) return a.fault_line == b.fault_line;
  const DropFile& x = *a.drop;
  const DropFile& y = *b.drop;
  return x.Kind == y.Kind && x.Caller.Lines == y.Caller.Lines && x.Node == y.Node &&
         x.FileCounts == y.FileCounts && x.ByteCounts == y.ByteCounts && x.Comm == y.Comm &&
         x.Handle == y.Handle;
}

// The text with every CR taken out, and with a CR put before each LF of that.
void CheckLineEnds(DropFileKind kind, const std::string& name, const std::string& content) {
  std::string lf_ends;
  for (const char c : content)
    if (c != '\r') lf_ends += c;
  std::string crlf_ends;
  for (const char c : lf_ends) {
    if (c == '\n') crlf_ends += '\r';
    crlf_ends += c;
  }
  if (!SameReading(Read(kind, name, lf_ends), Read(kind, name, crlf_ends)))
    fuzz::Finding("the same lines read otherwise with CR LF line ends than with LF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  const std::string name = fuzz::TakeLine(content);
  if (const auto kind = DropFileKindOf(name)) {
    try {
      const DropFile drop = ParseDropFile(*kind, name, content, "Sam Sysop");
      if (*kind != DropFileKind::CallInfo) {
        for (int line : {kSecurityLevel, kMinutesLeft})
          if (!IsDigits(drop.Caller[line]))
            fuzz::Finding("caller line " + std::to_string(line) + " is no count: " + drop.Caller[line]);
        if (drop.Node < 0) fuzz::Finding("a negative node");
      }
      CheckValues(drop);
    } catch (const LineFault& fault) {
      if (fault.File != name || fault.Line < 1)
        fuzz::Finding(std::string("a fault without its place: ") + fault.what());
    }
    CheckLineEnds(*kind, name, content);
  }
  try {
    for (const DailyAllowance& row : ParseAllowanceTable(name, content))
      if (row.Level < 0 || row.KbPerDay < 0 || row.FilesPerDay < 0) fuzz::Finding("a negative allowance");
  } catch (const LineFault& fault) {
    if (fault.Line < 1) fuzz::Finding(std::string("a fault without its line: ") + fault.what());
  }
  return 0;
}
