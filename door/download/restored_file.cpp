/*
 * Turns what a restore left behind into a size or a message for the sysop. The look at the path
 * feeds RestoreFault, which weighs it against the start failure and the wait status. When the size
 * found differs from the plan's, SizeDifference must run before ChargeRestoredSize, which
 * overwrites the listed figures that the message quotes.
 */
#include "door/download/restored_file.hpp"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "door/download/protocol.hpp"

namespace tardex {

RestoredFile LookAtRestoredFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {std::nullopt, std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) return {std::nullopt, "a folder stands there"};
  if (!S_ISREG(st.st_mode)) return {std::nullopt, "what stands there is not a file"};
  // An empty file gives 0 here, which still counts as a file: callers test whether Bytes is set,
  // not its value.
  return {static_cast<std::int64_t>(st.st_size), ""};
}

std::string WaitStatusText(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit status " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    const char* name = ::strsignal(signal);
    return "killed by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
  }
  // Neither an exit nor a death by signal, such as a stopped child, so the raw number is shown.
  return "wait status " + std::to_string(wait_status);
}

namespace {

std::string CommandText(const std::vector<std::string>& command) {
  std::string text;
  for (const auto& word : command) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

std::string RestoreFault(const std::vector<std::string>& command, const std::optional<std::string>& not_started,
                         int wait_status, const RestoredFile& file) {
  // RestoreCall puts the program and RESTORE first, so index 2 is the first path; a run of several
  // needs the overload below.
  return RestoreFault(command, not_started, wait_status, file, command.size() > 2 ? command[2] : "");
}

std::string RestoreFault(const std::vector<std::string>& command, const std::optional<std::string>& not_started,
                         int wait_status, const RestoredFile& file, const std::string& path) {
  // A program that never started can leave the status at 0, which reads as a clean exit, so
  // not_started is tested first.
  const bool clean = !not_started && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
  if (clean && file.Bytes) return "";
  const std::string how = not_started ? "could not be started (" + *not_started + ")" : "ended with " + WaitStatusText(wait_status);
  std::string text = CommandText(command) + " " + how;
  // A file there all the same is sent, as it always was: the caller gets what the path holds.
  if (file.Bytes) return text + "; the file at " + path + " is sent as it stands";
  return text + " and left no file at " + path + " (" + file.Missing + "): nothing was sent";
}

std::string SizeDifference(const TapeEntry& entry, const TransferPlan& plan, std::int64_t bytes) {
  const std::string listed = std::to_string(plan.SizeBytes);
  // A size text of "12K" with 12288 bytes planned reads "12K (12288)"; a text of "12288" stands
  // alone.
  return entry.FileName + " of volume " + entry.Volume + " was restored at " + std::to_string(bytes) +
         " bytes, not the catalogue's " + entry.SizeText + (entry.SizeText == listed ? "" : " (" + listed + ")") +
         ": it is checked and counted at its own size (index the volumes again)";
}

void ChargeRestoredSize(const CallerValues& values, TapeEntry& entry, TransferPlan& plan, std::int64_t bytes) {
  entry.SizeText = std::to_string(bytes);
  plan.SizeBytes = bytes;
  // Without a protocol there is no speed to reckon with, and the old estimate stays.
  if (plan.Protocol) plan.EstimateMinutes = EstimateMinutes(bytes, *plan.Protocol, values.Counts.LineSpeed);
}

}  // namespace tardex
