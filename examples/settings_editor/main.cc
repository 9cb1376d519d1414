// Example user of the inifile library: loads a settings file, reads typed values,
// changes a few and saves the result to a second file.
#include <cstdio>
#include <string>

#include "inifile/ini_file.h"

namespace {

// Returns 1 so that main can return the call directly. The message is read from the given
// document, so pass the one whose call failed.
int Fail(const char* step, const inifile::IniFile& ini) {
  std::fprintf(stderr, "%s failed: %s\n", step, ini.GetErrMsg().c_str());
  return 1;
}

void PrintSettings(inifile::IniFile* ini) {
  std::string title;
  int width = 0;
  int height = 0;
  bool fullscreen = false;
  double scale = 0;
  ini->GetStringValueOrDefault("window", "title", &title, "untitled");
  ini->GetIntValueOrDefault("window", "width", &width, 640);
  ini->GetIntValueOrDefault("window", "height", &height, 480);  // not in the file
  ini->GetBoolValueOrDefault("window", "fullscreen", &fullscreen, false);
  ini->GetDoubleValueOrDefault("window", "scale", &scale, 1.0);
  std::printf("title=%s width=%d height=%d fullscreen=%s scale=%.2f\n", title.c_str(), width,
              height, fullscreen ? "true" : "false", scale);
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, so a script can tell it from the 1 of a failed step.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <settings.ini> <output.ini>\n", argv[0]);
    return 2;
  }
  inifile::IniFile ini;
  if (ini.Load(argv[1]) != inifile::Ok) return Fail("load", ini);
  PrintSettings(&ini);

  int width = 0;
  // The plain getter reports a failed read, which ends the program here, where PrintSettings would
  // have fallen back to 640. A width of 800 is stored as 1600.
  if (ini.GetIntValue("window", "width", &width) != inifile::Ok) return Fail("width", ini);
  ini.SetIntValue("window", "width", width * 2);
  ini.SetBoolValue("window", "fullscreen", true);
  ini.SetValue("player", "name", "Ayla", "who plays");  // creates the section
  // With the key gone, the second PrintSettings shows its own default, scale=1.00.
  ini.RemoveKey("window", "scale");
  if (ini.SaveTo(argv[2]) != inifile::Ok) return Fail("save", ini);

  // A fresh document, so that what is printed next comes from the written file and not from the
  // edits in memory.
  inifile::IniFile saved;
  if (saved.Load(argv[2]) != inifile::Ok) return Fail("reload", saved);
  PrintSettings(&saved);
  std::string name;
  if (saved.GetStringValue("player", "name", &name) != inifile::Ok) return Fail("name", saved);
  std::printf("player=%s\n", name.c_str());
  return 0;
}
