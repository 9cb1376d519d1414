// The stand-in's record: one line a call, with the calling thread's apartment first, in
// the file the test names; opened for each line so that a test may read it at any moment.
#include <cstdio>
#include <cstdlib>

#include "standin.h"

namespace standin {

std::string ApartmentName() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return "none";
  switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
      return "STA";
    case APTTYPE_MTA:
      // A thread that never joined the process's MTA is not initialised at all.
      return qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA ? "none" : "MTA";
    case APTTYPE_NA:
      return "NA";
    default:
      return "none";
  }
}

void Record(const std::string& line) {
  const wchar_t* path = _wgetenv(L"QUELVANE_STANDIN_LOG");
  if (path == nullptr || path[0] == L'\0') return;
  FILE* file = _wfopen(path, L"ab");
  if (file == nullptr) return;
  std::string text = ApartmentName() + " " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

std::string Text(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
  return utf8;
}

std::string HresultText(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

std::string RectText(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
         std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

}  // namespace standin
