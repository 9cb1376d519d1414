// BaseIniConfig: turns the INI library's result codes into plain results and logs
// each reported failure as one flushed line on standard output.
#include "config/base_ini_config.h"

#include <iostream>

namespace {

// Each byte becomes one code unit of the same (unsigned) value.
std::wstring Widen(const std::string& narrow) {
  std::wstring wide;
  wide.reserve(narrow.size());
  for (char c : narrow) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

}  // namespace

bool BaseIniConfig::Load(const char* fileName) {
  if (fileName == nullptr) {
    std::cout << "[BaseIniConfig::Load] fail, inifile is null" << std::endl;
    return false;
  }
  int code = document.Load(fileName);
  if (code == inifile::Ok) return true;
  // "Load fail" after "Load]" is the launch settings' line as given: keep it byte for byte.
  std::cout << "[BaseIniConfig::Load] Load fail, inifile: " << fileName << ", ret: " << code
            << std::endl;
  return false;
}

int BaseIniConfig::GetIntValueOrDefault(const char* section, const char* key, int defaultValue) {
  if (section == nullptr || key == nullptr) return 0;
  int value = 0;
  int code = document.GetIntValue(section, key, &value);
  return code == inifile::Ok ? value : defaultValue;
}

std::string BaseIniConfig::GetStringValue(const char* section, const char* key) {
  if (section == nullptr || key == nullptr) {
    std::cout << "[BaseIniConfig::GetStringValue] fail, section or key is null" << std::endl;
    return "";
  }
  std::string value;
  int code = document.GetStringValue(section, key, &value);
  if (code != inifile::Ok) {
    // The "<< " is part of the line the launch settings require, not a slip: keep it.
    std::cout << "[BaseIniConfig::GetStringValue] fail, key: << " << key << ", ret: " << code
              << std::endl;
    return "";
  }
  return value;
}

std::string BaseIniConfig::GetStringValueOrDefault(const char* section, const char* key,
                                                   const char* defaultValue) {
  if (section == nullptr || key == nullptr || defaultValue == nullptr) {
    // "default_value" (not the parameter's name) is the launch settings' text: keep it.
    std::cout << "[BaseIniConfig::GetStringValueOrDefault] fail, section or key or "
                 "default_value is null"
              << std::endl;
    return "";
  }
  std::string value;
  if (document.GetStringValue(section, key, &value) != inifile::Ok) value = defaultValue;
  return value;
}

std::wstring BaseIniConfig::GetWStringValueOrDefault(const char* section, const char* key,
                                                     const wchar_t* defaultValue) {
  std::string value = GetStringValue(section, key);
  if (value.empty()) return defaultValue == nullptr ? std::wstring() : defaultValue;
  return Widen(value);
}

std::wstring BaseIniConfig::GetWErrMsg() {
  std::string error_msg = document.GetErrMsg();
  return Widen(error_msg);
}
