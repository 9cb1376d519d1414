// The conversion of the platform's UTF-16 text (titles, addresses) to the UTF-8 that
// GTK and WebKit take, surrogates and invalid units included.
#include "platform/gtk/utf8.h"

#include <gtest/gtest.h>

namespace {

// Feeds a table of wide strings to ToUtf8 and compares the bytes that come back. Each wchar_t
// holds one UTF-16 unit, so a character above 0xFFFF takes two elements, and a unit that cannot be
// converted is expected as EF BF BD, the UTF-8 form of U+FFFD.
struct Case {
  const char* name;
  std::wstring utf16;
  std::string utf8;
};

TEST(ToUtf8, ConvertsEveryKindOfCodeUnit) {
  // The pair D83D DE00 stands for 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, hence F0 9F 98 80.
  // Literals are split before "b" and "c" because a hex escape would take those letters as further
  // digits.
  const Case cases[] = {
      {"empty", L"", ""},
      {"ascii address", L"http://127.0.0.1:8080/btw/entry_client.php?a=1&b=%20",
       "http://127.0.0.1:8080/btw/entry_client.php?a=1&b=%20"},
      {"widened latin-1 byte", std::wstring{wchar_t(0xE9)}, "\xC3\xA9"},
      {"two-byte edge", std::wstring{wchar_t(0x7FF)}, "\xDF\xBF"},
      {"three-byte", std::wstring{wchar_t(0x20AC)}, "\xE2\x82\xAC"},
      {"last BMP unit", std::wstring{wchar_t(0xFFFF)}, "\xEF\xBF\xBF"},
      {"surrogate pair", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
      {"highest pair", std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)}, "\xF4\x8F\xBF\xBF"},
      {"lone high at end", std::wstring{L'a', wchar_t(0xD800)}, "a\xEF\xBF\xBD"},
      {"lone high before text", std::wstring{wchar_t(0xD800), L'b'},
       "\xEF\xBF\xBD"
       "b"},
      {"lone low", std::wstring{wchar_t(0xDC00), L'c'},
       "\xEF\xBF\xBD"
       "c"},
      {"two highs then low", std::wstring{wchar_t(0xD800), wchar_t(0xD83D), wchar_t(0xDE00)},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"not a UTF-16 unit", std::wstring{wchar_t(0x10000)}, "\xEF\xBF\xBD"},
      {"embedded nul kept", std::wstring{L'x', L'\0', L'y'}, std::string("x\0y", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gtk_backend::ToUtf8(c.utf16), c.utf8) << c.name;
  }
}

}  // namespace
