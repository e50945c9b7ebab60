// Files through POSIX calls, with every failure given as an error number of
// the system's error table (DOS 1..17, run-time 100..162): 0 means success.
// Reads and writes are positioned (no shared file offset) and loop until
// done, so a short count only ever means end of file.
#ifndef KORVELT_PLATFORM_FILE_H_
#define KORVELT_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvelt::platform {

enum class FileOp { kOpen, kRead, kWrite, kSize, kTruncate, kSync, kClose, kRemove, kRename };

// errno after a failed operation -> error number. ENOENT 2, ENOTDIR 3,
// EMFILE/ENFILE 4, EACCES/EPERM/EISDIR/EEXIST/EBUSY 5, EBADF 6, ENOMEM 8,
// EINVAL 12, EXDEV 17, EROFS 150, ESPIPE 156, ENOSPC/EDQUOT/EFBIG 101,
// EIO 100 on reading and 101 otherwise; anything else 100 on reading, 101 on
// writing, 5 on opening, 162 elsewhere.
int ErrorFromErrno(int err, FileOp op);

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write
  kCreate,     // create or truncate, read and write, mode 0666 & umask
};

int OpenFile(const std::string& name, OpenMode mode, int* fd);
// Reads up to count bytes at offset; *got < count only at end of file.
int ReadAt(int fd, uint64_t offset, void* buffer, size_t count, size_t* got);
// Writes all count bytes at offset, or fails (a write that makes no
// progress is 101, disk write error).
int WriteAt(int fd, uint64_t offset, const void* buffer, size_t count);
int FileSize(int fd, uint64_t* size);
int TruncateFile(int fd, uint64_t size);
// Data and metadata to stable storage.
int SyncFile(int fd);
int CloseFile(int fd);
int RemoveFile(const std::string& name);
// Atomic replace of `to` by `from` (same directory); the directory entry is
// made durable before returning.
int RenameFile(const std::string& from, const std::string& to);
// Gives to_fd the permission bits of from_fd (a file rebuilt beside
// another keeps its access rights). 0 or an error number.
int CopyFileMode(int from_fd, int to_fd);
// True when the file can be opened for reading; it is closed again.
bool FileReadable(const std::string& name);

// Fault injection for tests: the hook is asked before each operation and
// returns the error number to fail it with, or 0 to let it run.
using FileFaultHook = int (*)(FileOp op);
void SetFileFaultHook(FileFaultHook hook);

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_FILE_H_
