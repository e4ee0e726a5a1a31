#include "formats/catalogue_line.hpp"

namespace tardex {

namespace {

bool FitsName(std::string_view part, ColumnSpan span) {
  return part.size() <= span.Width() && part.find(' ') == std::string_view::npos;
}

}  // namespace

bool AppendCatalogueLine(std::string& out, const CatalogueLine& line) {
  if (line.Stem.empty() || !FitsName(line.Stem, kCatalogueName) ||
      !FitsName(line.Extension, kCatalogueExtension) || line.Size > kLargestCatalogueSize ||
      line.Date.size() != kCatalogueDate.Width())
    return false;
  const std::size_t start = out.size();
  out += line.Stem;
  BlanksUpTo(out, start, kCatalogueExtension.First);
  out += line.Extension;
  AppendRightAligned(out, start, line.Size, kCatalogueSize);
  BlanksUpTo(out, start, kCatalogueDate.First);
  out += line.Date;
  out.append("  vol ").append(line.Volume);
  if (!line.OwnName.empty()) out.append("  ").append(line.OwnName);
  out += "\r\n";
  return true;
}

// A file without an extension is named as the volume names it, without a dot: the tape utility
// and the batch file are given that name. A line of blank name columns keeps its dot, so that no
// answer of no characters can name it.
std::string CatalogueName(std::string_view line) {
  const CatalogueColumns columns = ReadCatalogueLine(line);
  char name_room[kCatalogueName.Width()], extension_room[kCatalogueExtension.Width()];
  const std::string_view name = NonBlank(columns.Name, name_room);
  const std::string_view extension = NonBlank(columns.Extension, extension_room);
  if (extension.empty() && !name.empty()) return std::string(name);
  std::string given;
  given.reserve(name.size() + 1 + extension.size());
  given.append(name).append(1, '.').append(extension);
  return given;
}

std::string CatalogueSize(std::string_view line) {
  char room[kCatalogueSize.Width()];
  return std::string(NonBlank(ReadCatalogueLine(line).Size, room));
}

}  // namespace tardex
