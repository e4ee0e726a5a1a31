/*
 * Caches the resolved search paths in the session state, keyed by the current folder.
 */
#include "door/catalogue/folder_files.hpp"

#include "door/catalogue/catalogue_search.hpp"
#include "formats/first_seen.hpp"
#include "platform/file_names.hpp"

namespace tardex {

std::string ListFile(int n) { return "AREA" + std::to_string(n) + ".LST"; }

// The reference points into `state`: a call after a folder change overwrites what it shows.
const FolderFiles& SearchFilesOf(SessionState& state) {
  FolderFiles& files = state.SearchFiles;
  if (files.Found && files.Dir == state.CurrentDir) return files;
  files.Dir = state.CurrentDir;
  // Area numbers index the arrays directly, so slot 0 is not filled here.
  for (int n = 1; n <= kAreaCount; ++n) {
    files.Catalogues[n] = ResolvePath(files.Dir, CatalogueFile(n));
    files.Lists[n] = ResolvePath(files.Dir, ListFile(n));
  }
  files.FirstSeen = ResolvePath(files.Dir, kFirstSeenFile);
  files.Found = true;
  return files;
}

}  // namespace tardex
