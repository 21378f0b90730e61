// Saving a file whole without ever losing it: the file operations of a save behind one
// interface, so that tests can make any step fail (they run as root, where file permissions
// stop nothing), and the saves built on them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "rtl/memorystream.h"

namespace vellum {

// What a name is, as a save needs to know it.
struct TFileFacts {
  enum TKind { fkMissing, fkRegular, fkFolder, fkLink, fkOther };
  TKind Kind = fkMissing;
  mode_t Mode = 0;  // the whole st_mode
  uid_t Owner = 0;
  gid_t Group = 0;
};

class TFileStore {
 public:
  virtual ~TFileStore() = default;

  // Whether something is at FileName (a folder, a pipe or a device too: the load then says why
  // it cannot read it), or it is the standard stream name (standard input).
  virtual bool FileExists(const std::string& FileName);

  // The steps of a save. Each answers whether it succeeded and leaves errno set when not;
  // none throws.
  //
  // What FileName itself is; a symbolic link is not followed. A missing name is a failure
  // with errno ENOENT.
  virtual bool Inspect(const std::string& FileName, TFileFacts& Facts);
  // The text of the symbolic link FileName.
  virtual bool ReadLink(const std::string& FileName, std::string& Text);
  virtual bool DeleteFile(const std::string& FileName);
  // Renames From to To, replacing a file To.
  virtual bool RenameFile(const std::string& From, const std::string& To);
  // Makes NewName (which must not exist) a second name of the file Existing.
  virtual bool LinkFile(const std::string& Existing, const std::string& NewName);
  // Creates FileName exclusively (it must not exist), writes Content, and flushes both to the
  // disk. The file takes the permission bits of Like, and its owner and group where the system
  // allows, when Like is a regular file; otherwise it is made as new files are. The caller
  // removes what a failure left.
  virtual bool WriteNewFile(const std::string& FileName, const TMemoryStream& Content,
                            const TFileFacts& Like);
  // The same with the bytes of the file From.
  virtual bool CopyFile(const std::string& From, const std::string& To, const TFileFacts& Like);
  // Gives To the extended attributes of From, its access control lists among them. A file
  // system without them answers true; an attribute that cannot be set (one only a privileged
  // process may set, or one the file system of To lacks) makes it answer false, the others
  // copied still.
  virtual bool CopyAttributes(const std::string& From, const std::string& To);
  // Flushes the entries of Folder (names made, renamed or removed) to the disk.
  virtual bool SyncFolder(const std::string& Folder);
  // Writes Content to standard output.
  virtual bool WriteStandardOutput(const TMemoryStream& Content);
};

// The store of the running program: the real file system.
TFileStore& DefaultFileStore();

// Saves Content as FileName, keeping the previous FileName as FileName + ".bak", so that at no
// moment is either lost or half-written, nor FileName's name missing:
//   1. FileName must be a regular file or not exist: a symbolic link is followed to the file it
//      names (which gets the content; the link stays), and a folder, device, pipe or socket is
//      refused. When there is a previous file, FileName + ".bak" must not be a folder or such
//      either.
//   2. Content is written and flushed to a new temporary file beside that file, with the
//      previous file's permission bits, owner and group, then given its extended attributes and
//      access lists where it can (a save does not fail for them). The temporary's name is short
//      and of fixed length (TemporaryNameFor), whatever the file's; temporaries of earlier saves
//      of the file that their process left behind are removed first; and SIGINT, SIGTERM or
//      SIGHUP during the save removes the temporary as it ends the process.
//   3. The previous file becomes the backup: a second name of it (a copy where the file system
//      refuses one) is made beside the backup and renamed over it, and that folder is flushed.
//   4. The temporary file is renamed over the file, and its folder is flushed.
// Any failure throws, naming FileName (or the backup, when the backup cannot be made), never a
// temporary file; the temporary files are removed. A failure before step 4 has changed nothing
// (save that step 3 may already have replaced the backup with the previous file).
void SaveWithBackup(const TMemoryStream& Content, const std::string& FileName,
                    TFileStore& Store = DefaultFileStore());

// Saves Content as FileName as SaveWithBackup does, without a backup: a failure leaves the
// previous file as it was. The standard stream name writes Content to standard output.
void SaveReplacing(const TMemoryStream& Content, const std::string& FileName,
                   TFileStore& Store = DefaultFileStore());

// FileName + ".bak".
std::string BackupFileName(const std::string& FileName);

// The name of the temporary file that process Pid writes for FileName, in FileName's folder:
// TemporaryMark, eight hexadecimal digits of a hash of FileName's last part, "-", eight of Pid,
// TemporarySuffix. A save recognises its file's temporaries by the hash, and those left behind
// by the process.
inline constexpr const char* TemporaryMark = ".vellum-";
inline constexpr const char* TemporarySuffix = ".tmp";
std::string TemporaryNameFor(const std::string& FileName, int64_t Pid);

}  // namespace vellum
