// Text at the GTK boundary: the platform's wide strings hold UTF-16 code units,
// GTK and WebKit take and give UTF-8.
#ifndef QUELVANE_PLATFORM_GTK_UTF8_H_
#define QUELVANE_PLATFORM_GTK_UTF8_H_

#include <string>

namespace gtk_backend {

// Surrogate pairs become one character; a lone surrogate becomes U+FFFD.
std::string ToUtf8(const std::wstring& utf16);

// UTF-8 from GTK or WebKit as UTF-16 code units; empty for text that is not UTF-8.
std::wstring ToUtf16(const char* utf8);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_UTF8_H_
