// The file operations of an update, behind one interface so that tests can make any step fail
// (they run as root, where file permissions stop nothing).
#pragma once

#include <string>

#include "rtl/memorystream.h"

namespace vellum {

class TFileStore {
 public:
  virtual ~TFileStore() = default;

  virtual bool FileExists(const std::string& FileName);
  // Both answer whether they succeeded; neither throws.
  virtual bool DeleteFile(const std::string& FileName);
  virtual bool RenameFile(const std::string& From, const std::string& To);
  // Creates FileName exclusively (it must not exist), writes the stream's bytes and flushes
  // them to the disk. Throws EFCreateError or EWriteError naming the file; on failure the
  // caller removes what was created.
  virtual void WriteNewFile(const std::string& FileName, const TMemoryStream& Content);
};

// The store of the running program: the real file system.
TFileStore& DefaultFileStore();

// Saves Content as FileName, keeping the previous FileName as FileName + ".bak", without ever
// leaving a half-written FileName:
//   1. the bytes are written and flushed to a new temporary file beside FileName;
//   2. the old backup is deleted and FileName renamed to the backup (outcomes ignored: a file
//      that does not exist yet has no backup, a backup that cannot go stays);
//   3. the temporary file is renamed to FileName.
// When step 1 fails, the temporary file is removed and nothing else was touched. When step 3
// fails, the previous file is renamed back from the backup (the older backup deleted in step 2
// stays deleted) and the temporary file is removed. Both failures throw, naming the file.
void SaveWithBackup(const TMemoryStream& Content, const std::string& FileName,
                    TFileStore& Store = DefaultFileStore());

// FileName + ".bak".
std::string BackupFileName(const std::string& FileName);

}  // namespace vellum
