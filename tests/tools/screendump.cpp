// Writes one of the door's fixed pictures to standard output exactly as SendLine sends it to a
// remote caller (each line followed by CR LF), for rendering in a terminal emulator.
//
//   screendump title colour | screendump help plain | screendump success

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "door/screens/pictures.hpp"

namespace {

using tardex::screens::Picture;

const std::map<std::string, std::function<Picture(bool)>> kPictures = {
    {"title", tardex::screens::TitleScreen},
    {"help", tardex::screens::HelpScreen},
    {"ratio", tardex::screens::RatioNotice},
    {"fileinfo", tardex::screens::FileInfoBox},
    {"restoring", tardex::screens::RestoringNotice},
    {"ready", tardex::screens::ReadyToSendBox},
    // The result screens have no plain twin: they go out in colour whatever the caller's mode.
    {"success", [](bool) { return tardex::screens::SuccessScreen(); }},
    {"failure", [](bool) { return tardex::screens::FailureScreen(); }},
};

int Usage() {
  std::fputs("usage: screendump title|help|ratio|fileinfo|restoring|ready|success|failure [colour|plain]\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Usage();
  auto found = kPictures.find(argv[1]);
  if (found == kPictures.end()) return Usage();
  std::string variant = argc == 3 ? argv[2] : "colour";
  if (variant != "colour" && variant != "plain") return Usage();

  std::string out;
  for (const std::string& line : found->second(variant == "colour")) out += line + "\r\n";
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) return 1;
  return 0;
}
