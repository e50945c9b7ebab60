// Files through POSIX calls, with every failure given as an error number of
// the system's error table (platform/error_numbers.h): 0 means success.
// Reads and writes are positioned (no shared file offset) and loop until
// done, so a short count only ever means end of file.
#ifndef KORVELT_PLATFORM_FILE_H_
#define KORVELT_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvelt::platform {

enum class FileOp {
  kOpen,
  kRead,
  kWrite,
  kSize,
  kTruncate,
  kSync,
  kClose,
  kRemove,
  kRename,
  kLock,
  kUnnamed,  // an unnamed file (new_file.h): failing it takes the named way
};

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
  kCreateNew,  // create, read and write; fails (5) when anything, a symbolic
               // link included, already has the name: never follows a link
               // and never replaces a file
};

// Opening never waits on the file (a FIFO without a writer, a device): the
// open itself does not block, and reads and writes on the handle then block
// as usual. A directory is refused (5).
int OpenFile(const std::string& name, OpenMode mode, int* fd);
// Reads up to count bytes at offset; *got < count only at end of file.
int ReadAt(int fd, uint64_t offset, void* buffer, size_t count, size_t* got);
// Writes all count bytes at offset, or fails (a write that makes no
// progress is 101, disk write error).
int WriteAt(int fd, uint64_t offset, const void* buffer, size_t count);
// Copies count bytes from offset `from` of from_fd to offset `to` of to_fd
// inside the kernel where it can (the bytes are not read into the program).
// *copied < count only when from_fd ends first.
int CopyRange(int from_fd, uint64_t from, int to_fd, uint64_t to, uint64_t count, uint64_t* copied);
int FileSize(int fd, uint64_t* size);
int TruncateFile(int fd, uint64_t size);
// Data and metadata to stable storage.
int SyncFile(int fd);
int CloseFile(int fd);
int RemoveFile(const std::string& name);
// Atomic replace of `to` by `from` (same directory); the directory entry is
// made durable before returning.
int RenameFile(const std::string& from, const std::string& to);
// Gives to_fd the permission bits, owner and group of from_fd (a file
// rebuilt beside another keeps its access rights). Owner and group are kept
// where the system allows it (the owner only for root; the group when the
// user is in it); the permission bits always. 0 or an error number.
int CopyFileAccess(int from_fd, int to_fd);
// True when the file can be opened for reading (found as MatchFileName
// finds it); it is closed again.
bool FileReadable(const std::string& name);

// The file a name stands for on a file system that tells upper from lower
// case: the name as given when something has that name; otherwise the entry
// of its directory whose name equals its last component ignoring ASCII case
// (the first in byte order when several do, so "KORVELT.DBF" comes before
// "korvelt.dbf"); the name as given when none does. The directory part is
// taken as given.
std::string MatchFileName(const std::string& name);

// The file at the end of a chain of symbolic links (a relative link is
// taken from the directory of the link); name itself when it is no link.
// A chain longer than 40 links ends where it stands.
std::string ResolveLinks(const std::string& name);

enum class PathKind { kMissing, kRegular, kDirectory, kLink, kOther };
// What has the name, without following a symbolic link.
PathKind KindOf(const std::string& name);
// True when the open file is a regular file (not a FIFO, device, socket).
bool IsRegularFile(int fd);

// Where a file lives: two handles or names with equal identities are the
// same file, whatever names, links or cases lead to it.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};
int IdentityOf(int fd, FileId* id);
int IdentityOfName(const std::string& name, FileId* id);

// Advisory locks on the whole open file for as long as this handle, or a
// copy of it made by fork, stays open; they go when the handle is closed
// (or the process ends, however it ends). Both kinds other programs take
// are held: flock, and an open-file-description fcntl lock, which conflicts
// with the fcntl/lockf locks of other programs. A handle open for writing
// takes both exclusively; a read-only handle takes both shared, so readers
// exclude only writers. 0 when taken, also on a file system that keeps no
// locks; 214 when another open handle (another program, or another opening
// in this one) holds a lock that excludes it; else an error number. On a
// refusal neither lock is held.
int LockFile(int fd);

// Fault injection for tests: the hook is asked before each operation and
// returns the error number to fail it with, or 0 to let it run.
using FileFaultHook = int (*)(FileOp op);
void SetFileFaultHook(FileFaultHook hook);
// What the hook says of op (0 without a hook): for the platform's own file
// operations outside this file.
int InjectedFault(FileOp op);

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_FILE_H_
