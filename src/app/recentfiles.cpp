/*
 * Holds absolute names newest first: Add normalises a name and moves it to the front, Assign
 * filters what settings give, and Available asks the disk.
 */
#include "app/recentfiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace vellum {

void TRecentFiles::Assign(const std::vector<std::string>& Names) {
  FNames.clear();
  for (const std::string& Name : Names) {
    if (FNames.size() == MaxCount) break;
    // A zero byte would cut the name short once it goes to the file system as a C string.
    if (Name.empty() || Name.front() != '/' || Name.find('\0') != std::string::npos) continue;
    if (std::find(FNames.begin(), FNames.end(), Name) != FNames.end()) continue;
    FNames.push_back(Name);
  }
}

std::string TRecentFiles::AbsoluteName(const std::string& FileName) {
  std::error_code Error;
  std::filesystem::path Path = std::filesystem::absolute(FileName, Error);
  // When absolute fails, the name as given is normalised instead and may stay relative.
  if (Error) Path = FileName;
  // Lexically: a symbolic link stays as the user named it.
  return Path.lexically_normal().string();
}

void TRecentFiles::Add(const std::string& FileName) {
  const std::string Name = AbsoluteName(FileName);
  // Remove compares exact strings, so the name is made absolute first to match the stored copy and
  // stay listed once.
  Remove(Name);
  FNames.insert(FNames.begin(), Name);
  if (FNames.size() > MaxCount) FNames.resize(MaxCount);
}

void TRecentFiles::Remove(const std::string& FileName) {
  FNames.erase(std::remove(FNames.begin(), FNames.end(), FileName), FNames.end());
}

bool TRecentFiles::Available(const std::string& Name) {
  struct stat Info;
  return ::stat(Name.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

}  // namespace vellum
