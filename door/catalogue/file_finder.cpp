#include "door/catalogue/file_finder.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "door/catalogue/entry_columns.hpp"
#include "door/catalogue/letter_pairs.hpp"
#include "door/catalogue/text_lines.hpp"
#include "door/catalogue/wildcard_lines.hpp"
#include "door/core/records/errors.hpp"
#include "formats/area_list_entry.hpp"
#include "formats/catalogue_line.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

// The line ending at `end` (its LF, or the end of the text), without its CR, cut to `width`.
std::string_view LineUpTo(const char* start, const char* end, std::size_t width) {
  std::size_t length = static_cast<std::size_t>(end - start);
  if (length > 0 && start[length - 1] == '\r') --length;
  return std::string_view(start, std::min(length, width));
}

// Every line of the text that holds the needs goes to `look`, cut to `width`, until `look` says
// to stop. Where the needs tell, the finder picks the lines many bytes at a time, and the others
// are never looked at one by one.
template <class Look>
void ScanLines(TextLineReader& reader, std::size_t width, const LineNeeds& needs, Look&& look) {
  const WildcardLineFinder finder(needs);
  std::string_view run;
  while (reader.NextLines(run)) {
    const char* const begin = run.data();
    // The text ends at a mark; the run was just read, so looking for one costs little.
    const char* const mark = static_cast<const char*>(std::memchr(begin, kEndOfFileMark, run.size()));
    const char* const end = mark ? mark : begin + run.size();
    // A line the finder let through by the bytes after its line end has no extension.
    auto take = [&](const char* start) {
      const char* lf =
          static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
      const char* line_end = lf ? lf : end;
      if (needs.ExtensionFirst && static_cast<std::size_t>(line_end - start) <= kExtensionColumn)
        return true;
      return look(LineUpTo(start, line_end, width));
    };
    if (begin < end && finder.MayHold(begin, static_cast<std::size_t>(end - begin)) && !take(begin)) return;
    if (finder.Picks()) {
      for (const char* at = begin; (at = finder.Find(at, end));)
        if (!take(at)) return;
    } else {
      // Every line, line end by line end.
      for (const char* p = begin; p < end;) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lf || lf + 1 == end) break;
        if (!take(lf + 1)) return;
        p = lf + 1;
      }
    }
    if (mark) return;
  }
}

// The bytes a line must hold for the pattern to match it: its two last letters or digits other
// than wildcards (those of the extension first), which are least likely to be the common
// beginnings of names.
LineNeeds NeedsOf(std::string_view upper_pattern) {
  LineNeeds needs;
  for (std::size_t i = upper_pattern.size(); i-- > 0 && needs.Count < 2;) {
    const char c = upper_pattern[i];
    if (c == '*' || c == '?' || c == '.') continue;
    const std::uint8_t folded = static_cast<std::uint8_t>(c) | kFold;
    if (needs.Count == 1 && needs.Folded[0] == folded) continue;
    needs.Folded[needs.Count++] = folded;
  }
  // With one dot, that of the name a line gives, the answer's extension is the line's also when
  // the line gives the answer exactly; a second dot may stand in a line's name columns.
  const std::size_t dot = upper_pattern.find('.');
  if (dot != std::string_view::npos && dot == upper_pattern.rfind('.') && dot + 1 < upper_pattern.size()) {
    const char first = upper_pattern[dot + 1];
    if (first != '*' && first != '?') needs.ExtensionFirst = static_cast<std::uint8_t>(first) | kFold;
  }
  return needs;
}

// A line's name can begin with its first byte, or after blanks.
std::string FirstBytes(std::string_view literal_start) {
  std::string firsts = {literal_start[0], ' '};
  if (LowerLetter(literal_start[0]) != literal_start[0]) firsts += LowerLetter(literal_start[0]);
  return firsts;
}

}  // namespace

void FindByPattern(const std::string& path, int n, std::string_view answer, bool listed,
                   PatternFinds& finds) {
  const std::string wanted = UpperCase(answer);
  const NamePattern pattern(wanted);
  TextLineReader catalogue(path, kCatalogueColumns);
  auto look = [&](std::string_view line) {
    if (NameMatches(line, wanted)) {
      finds.Exact = CatalogueFind{{CatalogueName(line), CatalogueSize(line)}, n};
      return false;
    }
    if (!listed || !pattern.MatchesLine(line)) return true;
    ++finds.Total;
    if (finds.Listed.size() < kListedMatches)
      finds.Listed.push_back({{CatalogueName(line), CatalogueSize(line)}, n});
    return true;
  };
  if (pattern.LiteralStart().empty()) {
    ScanLines(catalogue, kCatalogueColumns, NeedsOf(wanted), look);
    return;
  }
  std::string_view line;
  // The lines whose name cannot begin as every match begins are passed over unread.
  const NameStart start(pattern.LiteralStart(), NameStart::Ends::Open);
  const LineStartFinder firsts(FirstBytes(pattern.LiteralStart()), &start);
  while (catalogue.NextStartingWith(firsts, line))
    if (!look(line)) return;
}

std::vector<std::string> SearchWords(std::string_view answer) {
  std::vector<std::string> words;
  const std::string upper = UpperCase(answer.substr(answer.empty() ? 0 : 1));
  std::size_t at = 0;
  while (at < upper.size()) {
    const std::size_t end = std::min(upper.find(' ', at), upper.size());
    if (end > at) words.push_back(upper.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

namespace {

// One pass over an area list for its entries that hold every word. Two rare bytes of one of them
// (the key) are looked for in the whole text, many bytes at a time, in the same pass that counts
// the lines; only the entries where the key stands are looked at, whole.
class WordPass {
 public:
  WordPass(const std::string& path, int n, bool one_line, const std::vector<std::string>& words,
           WordFinds& finds)
      : path_(path), n_(n), per_entry_(ListEntryLines(one_line)), words_(words), finds_(finds) {
    // A word that holds a line end stands in no line: then nothing is found, and the lines are
    // only counted, for the entries that end the list early.
    const bool any_line_end = std::any_of(words.begin(), words.end(), [](const std::string& word) {
      return word.find('\n') != std::string::npos;
    });
    if (any_line_end) return;
    const WordPair pair = RarestPair(words);
    key_ = words[pair.Word];
    key_at_ = pair.At;
    pairs_.emplace(words, pair);
  }

  void Run(std::size_t block) {
    TextLineReader list(path_, kListColumns, block);
    std::string_view run;
    while (list.NextLines(run)) {
      const char* const mark = static_cast<const char*>(std::memchr(run.data(), kEndOfFileMark, run.size()));
      const char* const end = mark ? mark : run.data() + run.size();
      PassOver(FinishCarried(run.data(), end), end);
      if (mark) break;
    }
    if (!carried_.empty()) throw RunError{kInputPastEnd, path_ + ": the list ends inside an entry"};
  }

 private:
  // The lines that finish an entry the last run began.
  const char* FinishCarried(const char* p, const char* end) {
    while (!carried_.empty() && p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      Carry(p, lf ? lf : end);
      p = lf ? lf + 1 : end;
    }
    return p;
  }

  void Carry(const char* start, const char* line_end) {
    const bool own_name = carried_.size() == 2;  // the third line is read whole
    carried_.emplace_back(LineUpTo(start, line_end, own_name ? static_cast<std::size_t>(line_end - start) : kListColumns));
    if (carried_.size() < per_entry_) return;
    const auto line = [&](std::size_t i) {
      return i < per_entry_ ? std::string_view(carried_[i]) : std::string_view();
    };
    Check(line(0), line(1), line(2));
    carried_.clear();
  }

  // [from, end) begins with an entry; the entries whose lines all end in it are looked at where
  // the key stands in them, and the lines after the last of them are carried to the next run.
  void PassOver(const char* from, const char* end) {
    std::size_t lines = 0;  // line ends before the place looked at
    if (pairs_) {
      for (const char* at = from; (at = pairs_->Find(at, end, lines));) {
        if (static_cast<std::size_t>(at - from) >= key_at_ && HoldsKey(at - key_at_, end)) {
          at = LookAtEntry(from, at - key_at_, end, lines);
          continue;
        }
        if (*at == '\n') ++lines;  // a line end is found where the key holds a star
        ++at;
      }
    } else {
      for (const char* lf = from;
           (lf = static_cast<const char*>(std::memchr(lf, '\n', static_cast<std::size_t>(end - lf)))); ++lf)
        ++lines;
    }
    // The lines of the last entry that does not end here go on with the next run.
    // They begin after the line end of the last of those entries, found from the end backwards.
    const std::size_t left = lines % per_entry_;
    const char* start = from;
    if (lines > left) {
      const char* lf = end;
      for (std::size_t i = 0; i <= left; ++i)
        lf = static_cast<const char*>(memrchr(from, '\n', static_cast<std::size_t>(lf - from)));
      start = lf + 1;
    }
    while (start < end) {
      const char* lf =
          static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
      Carry(start, lf ? lf : end);
      start = lf ? lf + 1 : end;
    }
  }

  // Whether the key stands at `at`, all of it before `end`.
  bool HoldsKey(const char* at, const char* end) const {
    if (static_cast<std::size_t>(end - at) < key_.size()) return false;
    for (std::size_t i = 0; i < key_.size(); ++i)
      if (UpperLetter(at[i]) != key_[i]) return false;
    return true;
  }

  // The key stands at `at`, on the line after `lines` line ends of the text from `from`: its
  // entry is looked at whole when all its lines end before `end`. Returns the place after the
  // entry, with `lines` the line ends before it, so that the entry is looked at once; or `end`,
  // where the entry is carried to the next run and looked at there.
  const char* LookAtEntry(const char* from, const char* at, const char* end, std::size_t& lines) {
    const char* start = at;
    for (std::size_t back = lines % per_entry_ + 1; back > 0; --back) {
      start = static_cast<const char*>(memrchr(from, '\n', static_cast<std::size_t>(start - from)));
      if (!start) {
        start = from;
        break;
      }
      if (back > 1) continue;
      ++start;
    }
    lines -= lines % per_entry_;
    std::string_view entry[3];
    for (std::size_t i = 0; i < per_entry_; ++i) {
      const char* lf =
          static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
      if (!lf) return end;
      // The third line's own name is read whole, however long the volume's folders make it.
      entry[i] = LineUpTo(start, lf, i == 2 ? static_cast<std::size_t>(lf - start) : kListColumns);
      start = lf + 1;
      ++lines;
    }
    Check(entry[0], entry[1], entry[2]);
    return start;
  }

  void Check(std::string_view first, std::string_view second, std::string_view third) {
    const ListEntryColumns entry = ReadListEntry(first, second, third);
    const EntryColumns looked_at[] = {EntryColumns(entry.Name), EntryColumns(entry.Caption),
                                      EntryColumns(entry.MoreCaption)};
    const bool all = std::all_of(words_.begin(), words_.end(), [&](const std::string& word) {
      return std::any_of(std::begin(looked_at), std::end(looked_at),
                         [&](const EntryColumns& columns) { return columns.Holds(word); }) ||
             TextHolds(entry.OwnName, word);
    });
    if (!all) return;
    ++finds_.Total;
    if (finds_.Listed.size() >= kListedMatches) return;
    finds_.Listed.push_back({ListedName(entry), n_, false, {}});
  }

  const std::string& path_;
  int n_;
  std::size_t per_entry_;
  const std::vector<std::string>& words_;
  WordFinds& finds_;
  std::string key_;
  std::size_t key_at_ = 0;  // where in the key its pair stands
  std::optional<PairFinder> pairs_;
  std::vector<std::string> carried_;
};

}  // namespace

void FindByWords(const std::string& path, int n, bool one_line, const std::vector<std::string>& words,
                 WordFinds& finds, std::size_t block) {
  if (words.empty()) return;
  WordPass(path, n, one_line, words, finds).Run(block);
}

namespace {

// A sum of one number per byte of a name, a blank counting nothing and a letter as its capital:
// a line's name columns give the sum of the name they make, whatever blanks stand among them, and
// it is taken without a branch.
class NameSums {
 public:
  NameSums() {
    std::uint32_t value = 2166136261u;
    for (int c = 0; c < 256; ++c) {
      value = (value ^ static_cast<std::uint32_t>(c)) * 16777619u;
      of_[c] = value ^ value >> 15;
    }
    of_[static_cast<unsigned char>(' ')] = 0;
    for (int c = 'a'; c <= 'z'; ++c) of_[c] = of_[c - 'a' + 'A'];
  }

  std::uint32_t OfName(std::string_view name) const {
    std::uint32_t sum = 0;
    for (const char c : name) sum += Of(c);
    return sum;
  }

  // The sum of the name a catalogue line gives: its name columns, the dot, its extension columns.
  std::uint32_t OfLine(std::string_view line) const {
    std::uint32_t sum = Of('.');
    if (line.size() >= kCatalogueExtension.End()) {
      for (std::size_t i = kCatalogueName.Begin(); i < kCatalogueName.End(); ++i) sum += Of(line[i]);
      for (std::size_t i = kCatalogueExtension.Begin(); i < kCatalogueExtension.End(); ++i)
        sum += Of(line[i]);
      return sum;
    }
    for (std::size_t i = 0; i < line.size(); ++i)
      if (i < kCatalogueName.End() || i >= kCatalogueExtension.Begin()) sum += Of(line[i]);
    return sum;
  }

 private:
  std::uint32_t Of(char c) const { return of_[static_cast<unsigned char>(c)]; }

  std::array<std::uint32_t, 256> of_{};
};

// Whether the line's extension columns are blank and its name columns are not.
bool WithoutExtension(std::string_view line) {
  const auto blank = [](std::string_view columns) {
    return columns.find_first_not_of(' ') == std::string_view::npos;
  };
  const CatalogueColumns columns = ReadCatalogueLine(line);
  return blank(columns.Extension) && !blank(columns.Name);
}

}  // namespace

void MarkOnTape(const std::string& catalogue, std::vector<ListFind>& listed) {
  // Each name still to be found, in capitals, with the entries that carry it; the sums of the
  // names let most lines go without building their name.
  static const NameSums sums;
  std::unordered_map<std::string, std::vector<std::size_t>> wanted;
  std::vector<bool> may(1 << 16);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (listed[i].OnTape) continue;
    const std::string name = UpperCase(listed[i].FileName);
    wanted[name].push_back(i);
    // A line's sum counts its dot; a name without an extension is listed without one.
    may[sums.OfName(name) & 0xffff] = true;
    may[sums.OfName(name + ".") & 0xffff] = true;
  }
  TextLineReader lines(catalogue, kCatalogueColumns);
  if (wanted.empty()) {
    std::string_view line;
    lines.Next(line);  // a catalogue that cannot be read still shows
    return;
  }
  ScanLines(lines, kCatalogueColumns, LineNeeds{}, [&](std::string_view line) {
    if (!may[sums.OfLine(line) & 0xffff]) return true;
    const std::string name = UpperCase(CatalogueName(line));
    auto found = wanted.find(name);
    // A list may name a file without an extension with its dot, as the wildcard list once did.
    if (found == wanted.end() && WithoutExtension(line)) found = wanted.find(name + ".");
    if (found == wanted.end()) return true;
    for (const std::size_t i : found->second) {
      listed[i].OnTape = true;
      listed[i].SizeText = CatalogueSize(line);
    }
    wanted.erase(found);
    return !wanted.empty();
  });
}

}  // namespace tardex
