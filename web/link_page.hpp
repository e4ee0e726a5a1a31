#pragma once
// The texts the server writes about a link: its small page, the file's size in words, and the
// Content-Disposition that makes a browser save the file under the link's name.
#include <string>
#include <string_view>

namespace tardex::web {

// `text` safe between tags and inside a quoted attribute.
std::string HtmlEscaped(std::string_view text);

// "1,234,567 bytes (1.2 MiB)"; below 1 KiB the bytes alone.
std::string SizeText(long long bytes);

// attachment; filename="..." with only printable ASCII (others become '_'), and filename* with
// the whole UTF-8 name %-escaped for the browsers that read it.
std::string ContentDisposition(std::string_view name);

// The page for a link: the file's name, size and description and a download button leading to
// `href` (relative to the page's own address).
std::string LinkPage(std::string_view name, long long size, std::string_view description, std::string_view href);

}  // namespace tardex::web
