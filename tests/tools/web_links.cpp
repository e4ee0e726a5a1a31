// Makes, reads and closes links in a door folder's link table as the door does, for the tests of
// tardex-web.
//
//   web_links DB create PATH NAME [--description TEXT] [--seconds N] [--pid PID] [--node N]
//       prints "ID TOKEN"; the size is the file's, the pid this tool's parent unless given
//   web_links DB progress ID     prints "STATE BYTES_SENT EXPIRED" (open|complete|closed, 0|1)
//   web_links DB close ID
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "web/links/link_table.hpp"

namespace {

using namespace tardex::links;

int Fail(const std::string& why) {
  std::fprintf(stderr, "web_links: %s\n", why.c_str());
  return 1;
}

const char* StateName(LinkState state) {
  return state == LinkState::Open ? "open" : state == LinkState::Complete ? "complete" : "closed";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: web_links DB create PATH NAME [...] | progress ID | close ID");
  std::string fault;
  const std::unique_ptr<LinkTable> table = LinkTable::Open(argv[1], fault);
  if (!table) return Fail(fault);
  const std::string command = argv[2];
  if (command == "create" && argc >= 5) {
    LinkFile file;
    file.Path = argv[3];
    file.Name = argv[4];
    struct stat facts {};
    if (::stat(file.Path.c_str(), &facts) != 0) return Fail(file.Path + ": no such file");
    file.Size = facts.st_size;
    LinkOwner owner{0, static_cast<int>(::getppid())};
    long long seconds = kDefaultLinkLifetime.count();
    for (int i = 5; i + 1 < argc; i += 2) {
      const std::string option = argv[i];
      if (option == "--description") file.Description = argv[i + 1];
      else if (option == "--seconds") seconds = std::atoll(argv[i + 1]);
      else if (option == "--pid") owner.Pid = std::atoi(argv[i + 1]);
      else if (option == "--node") owner.Node = std::atoi(argv[i + 1]);
      else return Fail(option + ": not an option");
    }
    const std::optional<IssuedLink> link = table->Create(file, owner, std::chrono::seconds(seconds), fault);
    if (!link) return Fail(fault);
    std::printf("%lld %s\n", link->Id, link->Token.c_str());
    return 0;
  }
  const long long id = std::atoll(argv[3]);
  if (command == "progress") {
    const std::optional<LinkProgress> progress = table->Progress(id, fault);
    if (!progress) return Fail(fault);
    std::printf("%s %lld %d\n", StateName(progress->State), progress->BytesSent, progress->Expired ? 1 : 0);
    return 0;
  }
  if (command == "close") return table->Close(id, fault) ? 0 : Fail(fault);
  return Fail(command + ": not a command");
}
