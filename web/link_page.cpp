/*
 * Builds the texts a browser gets for a link from a raw name, size and description. Escaping is
 * done at the moment of writing, in the way each place needs: HtmlEscaped for the page, '_' and
 * percent escapes for the header. Callers hand LinkPage the plain name and description, since
 * escaping them beforehand would show the entities to the reader. The href must already be
 * percent-escaped, as LinkPage guards only its HTML side.
 */
#include "web/link_page.hpp"

#include <cstdio>

#include "web/links/link_address.hpp"

namespace tardex::web {

std::string HtmlEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string SizeText(long long bytes) {
  std::string digits = std::to_string(bytes);
  // Commas go in from the right, so the places still to come do not shift: 209715200 gets one at
  // 6, then at 3, and stops at 0.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  std::string text = digits + (bytes == 1 ? " byte" : " bytes");
  if (bytes < 1024) return text;
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  // `unit` stops at the last name, so a size of 1024 TiB or more stays in TiB.
  double scaled = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (scaled >= 1024 && unit < 3) scaled /= 1024, ++unit;
  char shown[32];
  std::snprintf(shown, sizeof shown, " (%.1f %s)", scaled, kUnits[unit]);
  return text + shown;
}

std::string ContentDisposition(std::string_view name) {
  std::string plain;
  // Bytes from 0x80 up fail this test whether char is signed or not, so a two-byte letter becomes
  // two '_'.
  for (const char c : name) plain += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '%') ? c : '_';
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + links::PercentEscaped(name);
}

std::string LinkPage(std::string_view name, long long size, std::string_view description, std::string_view href) {
  const std::string shown_name = HtmlEscaped(name);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"robots\" content=\"noindex\">\n<title>" +
      shown_name +
      "</title>\n<style>\n"
      "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
      "background:#10151c;color:#e8e8e8;font:16px/1.5 system-ui,sans-serif}\n"
      "main{max-width:32rem;margin:1rem;padding:2rem;background:#1c2430;border-radius:12px;"
      "box-shadow:0 4px 24px #0008}\n"
      "h1{margin:0 0 .25rem;font-size:1.5rem;word-break:break-all}\n"
      ".size{margin:0 0 1rem;color:#9fb0c4}\n"
      ".description{margin:0 0 1.5rem;white-space:pre-wrap}\n"
      "a.download{display:inline-block;padding:.75rem 1.5rem;border-radius:8px;background:#2e7dd7;"
      "color:#fff;font-weight:600;text-decoration:none}\n"
      "a.download:hover,a.download:focus{background:#4593ec}\n"
      "</style>\n</head>\n<body>\n<main>\n<h1>" +
      shown_name + "</h1>\n<p class=\"size\">" + SizeText(size) + "</p>\n";
  if (!description.empty()) page += "<p class=\"description\">" + HtmlEscaped(description) + "</p>\n";
  page += "<a class=\"download\" id=\"download\" href=\"" + HtmlEscaped(href) + "\" download>Download</a>\n";
  page += "</main>\n</body>\n</html>\n";
  return page;
}

}  // namespace tardex::web
