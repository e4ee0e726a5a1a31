#include "door/download/batch_restore.hpp"

#include <algorithm>

#include "formats/blanks.hpp"
#include "formats/callinfo.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

bool TapeTakesSeveral(const std::string& home) {
  const auto content = ReadWholeFile(ResolvePath(home, kRestoreSettingsName));
  if (!content) return false;
  bool several = false;
  for (const std::string& line : SplitTextLines(*content)) {
    // "tape", a blank, the word; the last such line rules.
    const std::string_view text = WithoutBlanks(line);
    if (text.size() < 5 || !EqualIgnoringCase(text.substr(0, 4), "tape")) continue;
    if (text[4] != ' ' && text[4] != '\t') continue;
    several = EqualIgnoringCase(WithoutBlanks(text.substr(5)), "several");
  }
  return several;
}

std::vector<RestoreRun> RestoreRuns(const std::vector<std::string>& volumes, bool several_a_run) {
  std::vector<RestoreRun> runs;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    const auto same = std::find_if(runs.begin(), runs.end(),
                                   [&](const RestoreRun& run) { return run.Volume == volumes[i]; });
    if (several_a_run && same != runs.end())
      same->Files.push_back(i);
    else
      runs.push_back({volumes[i], {i}});
  }
  return runs;
}

}  // namespace tardex
