// Text at the GTK boundary: UTF-16 code units (held in wchar_t) to UTF-8 and back.
// Written out one way because glib's converter refuses a whole string for one lone surrogate.
#include "platform/gtk/utf8.h"

#include <glib.h>

namespace gtk_backend {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string ToUtf8(const std::wstring& utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    // Only the low 16 bits are a code unit; anything wider is not UTF-16.
    char32_t unit = static_cast<char32_t>(utf16[i]);
    if (unit > 0xFFFF) {
      AppendUtf8(kReplacement, &out);
    } else if (IsHighSurrogate(unit) && i + 1 < utf16.size() &&
               IsLowSurrogate(static_cast<char32_t>(utf16[i + 1]))) {
      char32_t low = static_cast<char32_t>(utf16[++i]);
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), &out);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(kReplacement, &out);
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

std::wstring ToUtf16(const char* utf8) {
  glong length = 0;
  gunichar2* units = g_utf8_to_utf16(utf8, -1, nullptr, &length, nullptr);
  std::wstring text = units != nullptr ? std::wstring(units, units + length) : std::wstring();
  g_free(units);
  return text;
}

}  // namespace gtk_backend
