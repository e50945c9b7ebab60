/*
 * Wraps POSIX file calls so that each returns 0 or a number of the error table, with errno
 * translated by ErrorFromErrno according to the operation that failed. Most public operations
 * first ask the optional fault hook, a global shared by every call, so a test can fail a step
 * without touching the disk. Reads, writes and copies are positioned and retry EINTR and partial
 * transfers; CopyRange copies in the kernel and falls back to a 1 MiB buffer when the kernel
 * declines. The name helpers work on paths without opening them, and LockFile takes a flock and an
 * open-file-description fcntl lock together, releasing the first when the second is refused.
 */
#include "platform/file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/error_numbers.h"

namespace korvelt::platform {

namespace {

FileFaultHook fault_hook = nullptr;

// A hook result of 0 lets the real call run; any other value is returned unchanged as the error.
int Injected(FileOp op) { return fault_hook ? fault_hook(op) : 0; }

// E.g. "a.dbf" gives ".", "/a.dbf" gives "/", "d/e/a.dbf" gives "d/e".
std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// ASCII only: bytes of a name beyond ASCII must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

// An errno not listed falls to the operation's default: e.g. EAGAIN gives 162 on kLock but 5 on
// kOpen.
int ErrorFromErrno(int err, FileOp op) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EBUSY:
    case ETXTBSY: return kErrAccessDenied;
    case EBADF: return kErrInvalidHandle;
    case ENOMEM: return kErrNotEnoughMemory;
    case EINVAL: return kErrInvalidAccessCode;
    case EXDEV: return kErrRenameAcrossDrives;
    case EROFS: return kErrWriteProtected;
    case ESPIPE: return kErrSeek;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskWrite;
    case ENXIO:
    case ENODEV: return kErrDriveNotReady;
    case EIO: return op == FileOp::kRead ? kErrDiskRead : kErrDiskWrite;
    default:
      switch (op) {
        case FileOp::kRead: return kErrDiskRead;
        case FileOp::kWrite:
        case FileOp::kTruncate:
        case FileOp::kSync: return kErrDiskWrite;
        case FileOp::kOpen: return kErrAccessDenied;
        default: return kErrHardware;
      }
  }
}

int OpenFile(const std::string& name, OpenMode mode, int* fd) {
  *fd = -1;
  if (int e = Injected(FileOp::kOpen)) return e;
  // O_NONBLOCK: a FIFO without a writer or a device must not hold up the
  // open; it is cleared again below for the reads and writes.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  int r;
  do {
    r = open(name.c_str(), flags, 0666);
  } while (r < 0 && errno == EINTR);
  // With O_CREAT|O_EXCL an existing name, a symbolic link included, fails with EEXIST, which maps
  // to 5.
  if (r < 0) return ErrorFromErrno(errno, FileOp::kOpen);
  // A directory opens for reading on Linux; as a data file it is refused.
  struct stat st {};
  if (fstat(r, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(r);
    return kErrAccessDenied;
  }
  const int fl = fcntl(r, F_GETFL);
  // O_NONBLOCK mattered only while opening; clearing it makes later reads and writes block as on
  // any handle.
  if (fl >= 0) fcntl(r, F_SETFL, fl & ~O_NONBLOCK);
  *fd = r;
  return 0;
}

int ReadAt(int fd, uint64_t offset, void* buffer, size_t count, size_t* got) {
  *got = 0;
  if (int e = Injected(FileOp::kRead)) return e;
  auto* p = static_cast<char*>(buffer);
  while (*got < count) {
    // The offset is recomputed from *got each pass, so a partial read continues at the right place
    // without moving any shared file offset.
    const ssize_t n = pread(fd, p + *got, count - *got, static_cast<off_t>(offset + *got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno, FileOp::kRead);
    }
    // E.g. 100 bytes asked at offset 950 of a 1000-byte file: the first pread returns 50, the next
    // 0, so *got is 50 and the result is 0.
    if (n == 0) break;  // end of file
    *got += static_cast<size_t>(n);
  }
  return 0;
}

int WriteAt(int fd, uint64_t offset, const void* buffer, size_t count) {
  if (int e = Injected(FileOp::kWrite)) return e;
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pwrite(fd, p + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno, FileOp::kWrite);
    }
    // A pwrite that returns 0 would otherwise loop for ever.
    if (n == 0) return kErrDiskWrite;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int CopyRange(int from_fd, uint64_t from, int to_fd, uint64_t to, uint64_t count, uint64_t* copied) {
  *copied = 0;
  // Both hooks are asked, read first, so a test can fail either side of the copy.
  if (int e = Injected(FileOp::kRead)) return e;
  if (int e = Injected(FileOp::kWrite)) return e;
  bool in_kernel = true;
  std::vector<char> chunk;
  while (*copied < count) {
    const uint64_t left = count - *copied;
    if (in_kernel) {
      auto in = static_cast<off_t>(from + *copied);
      auto out = static_cast<off_t>(to + *copied);
      // Each call asks for at most 1 GiB; the loop calls again for the rest. The kernel advances
      // only the local in and out offsets.
      const ssize_t n = copy_file_range(from_fd, &in, to_fd, &out, left < (1u << 30) ? left : (1u << 30), 0);
      if (n > 0) {
        *copied += static_cast<uint64_t>(n);
        continue;
      }
      // Nothing left at this offset of from_fd: *copied tells the caller how much was copied.
      if (n == 0) return 0;  // from_fd ends here
      if (errno == EINTR) continue;
      // These errnos mean the kernel will not copy between this pair, so the copy goes through a
      // buffer instead; any other errno is a failure, mapped as a write.
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
        return ErrorFromErrno(errno, FileOp::kWrite);
      // Once off, it stays off for the rest of this call, and the 1 MiB buffer is allocated only
      // once.
      in_kernel = false;  // this pair of files cannot: copy through the program
      chunk.resize(1 << 20);
    }
    // E.g. 3 MiB and 10 bytes left: three full chunks, then one of 10 bytes.
    const size_t want = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
    const ssize_t n = pread(from_fd, chunk.data(), want, static_cast<off_t>(from + *copied));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno, FileOp::kRead);
    }
    if (n == 0) return 0;
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
      const ssize_t w =
          pwrite(to_fd, chunk.data() + done, static_cast<size_t>(n) - done, static_cast<off_t>(to + *copied + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return ErrorFromErrno(errno, FileOp::kWrite);
      }
      if (w == 0) return kErrDiskWrite;
      done += static_cast<size_t>(w);
    }
    *copied += static_cast<uint64_t>(n);
  }
  return 0;
}

int FileSize(int fd, uint64_t* size) {
  *size = 0;
  if (int e = Injected(FileOp::kSize)) return e;
  struct stat st {};
  if (fstat(fd, &st) != 0) return ErrorFromErrno(errno, FileOp::kSize);
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int TruncateFile(int fd, uint64_t size) {
  if (int e = Injected(FileOp::kTruncate)) return e;
  int r;
  do {
    r = ftruncate(fd, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  // EINTR retries; any other failure maps as a truncate.
  return r == 0 ? 0 : ErrorFromErrno(errno, FileOp::kTruncate);
}

int SyncFile(int fd) {
  if (int e = Injected(FileOp::kSync)) return e;
  // EROFS is accepted as well, so a file on a read-only file system syncs without an error.
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS)  // EINVAL: not syncable (a pipe)
    return ErrorFromErrno(errno, FileOp::kSync);
  return 0;
}

int CloseFile(int fd) {
  if (int e = Injected(FileOp::kClose)) {
    close(fd);  // the handle is gone whatever the outcome, as with close(2)
    return e;
  }
  // close(2) must not be retried on EINTR: the descriptor is released anyway.
  return close(fd) == 0 || errno == EINTR ? 0 : ErrorFromErrno(errno, FileOp::kClose);
}

int RemoveFile(const std::string& name) {
  if (int e = Injected(FileOp::kRemove)) return e;
  return unlink(name.c_str()) == 0 ? 0 : ErrorFromErrno(errno, FileOp::kRemove);
}

int RenameFile(const std::string& from, const std::string& to) {
  if (int e = Injected(FileOp::kRename)) return e;
  if (rename(from.c_str(), to.c_str()) != 0) return ErrorFromErrno(errno, FileOp::kRename);
  // The directory is fsynced so that the new entry is durable; if it cannot be opened, the rename
  // still counts as done and the result is 0.
  const int dir = open(DirectoryOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

int CopyFileAccess(int from_fd, int to_fd) {
  struct stat st {};
  if (fstat(from_fd, &st) != 0) return ErrorFromErrno(errno, FileOp::kSize);
  // Owner first: a change of owner may clear the set-id bits set below.
  if (fchown(to_fd, st.st_uid, st.st_gid) != 0) {
    // Changing the owner needs root; without it, the group alone is tried, and its result is
    // ignored.
    [[maybe_unused]] const int group_only = fchown(to_fd, static_cast<uid_t>(-1), st.st_gid);
  }
  // The mask keeps the permission, set-id and sticky bits and drops the file-type bits.
  if (fchmod(to_fd, st.st_mode & 07777) != 0) return ErrorFromErrno(errno, FileOp::kWrite);
  return 0;
}

bool FileReadable(const std::string& name) {
  // The name goes through MatchFileName first, so "DATA.DBF" finds "data.dbf"; O_NONBLOCK keeps a
  // FIFO from holding up the test.
  const int fd = open(MatchFileName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string MatchFileName(const std::string& name) {
  struct stat st {};
  // lstat, so a dangling symbolic link still counts as existing and is returned as given.
  if (name.empty() || lstat(name.c_str(), &st) == 0) return name;
  const size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // A name ending in '/' has an empty last component and is returned as given.
  if (base.empty()) return name;
  DIR* dir = opendir(DirectoryOf(name).c_str());
  if (!dir) return name;
  std::vector<std::string> found;
  while (const dirent* e = readdir(dir))
    if (EqualIgnoringCase(e->d_name, base)) found.emplace_back(e->d_name);
  closedir(dir);
  if (found.empty()) return name;
  // Byte order sorts upper case before lower, so "KORVELT.DBF" is chosen over "korvelt.dbf".
  std::sort(found.begin(), found.end());
  return slash == std::string::npos ? found.front() : name.substr(0, slash + 1) + found.front();
}

std::string ResolveLinks(const std::string& name) {
  std::string path = name;
  for (int step = 0; step < 40; ++step) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    // A buffer one byte larger than the reported length lets a result that fills it be recognised
    // as truncated; a reported length of 0 falls back to 255.
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    // A failed readlink or a target longer than expected stops the walk at the current link.
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
    const std::string link(target.data(), static_cast<size_t>(n));
    if (link[0] == '/') {
      path = link;
    } else {
      const size_t slash = path.rfind('/');
      // A relative target replaces the last component: "d/x" pointing to "../y" becomes "d/../y".
      path = slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
  }
  return path;
}

PathKind KindOf(const std::string& name) {
  struct stat st {};
  // Failures other than ENOENT, such as EACCES on a directory part, give kOther rather than
  // kMissing.
  if (lstat(name.c_str(), &st) != 0) return errno == ENOENT ? PathKind::kMissing : PathKind::kOther;
  if (S_ISREG(st.st_mode)) return PathKind::kRegular;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  if (S_ISLNK(st.st_mode)) return PathKind::kLink;
  return PathKind::kOther;
}

bool IsRegularFile(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int IdentityOf(int fd, FileId* id) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return ErrorFromErrno(errno, FileOp::kSize);
  *id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return 0;
}

int IdentityOfName(const std::string& name, FileId* id) {
  struct stat st {};
  // stat follows symbolic links, so a link and its target have the same identity.
  if (stat(name.c_str(), &st) != 0) return ErrorFromErrno(errno, FileOp::kSize);
  *id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return 0;
}

namespace {

// A file system that keeps no locks (ENOLCK, EOPNOTSUPP): the file is used
// without one rather than refused.
bool NoLocksHere(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL; }

bool OpenForWriting(int fd) {
  const int mode = fcntl(fd, F_GETFL);
  // Both O_WRONLY and O_RDWR count as writing; if F_GETFL fails, the handle counts as read-only.
  return mode >= 0 && (mode & O_ACCMODE) != O_RDONLY;
}

int TakeFlock(int fd) {
  // LOCK_NB makes a held lock return 214 at once instead of waiting.
  const int kind = OpenForWriting(fd) ? LOCK_EX : LOCK_SH;
  int r;
  do {
    r = flock(fd, kind | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return 0;
  if (errno == EWOULDBLOCK) return kErrInUse;
  // A file system without locks lets the open go ahead unlocked.
  if (NoLocksHere(errno)) return 0;
  return ErrorFromErrno(errno, FileOp::kLock);
}

int TakeRecordLock(int fd) {
  struct flock lock {};
  lock.l_type = OpenForWriting(fd) ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  int r;
  do {
    // An open-file-description lock belongs to this opening, so two openings of the same file in
    // this process conflict, and closing some other descriptor of the file does not drop it.
    r = fcntl(fd, F_OFD_SETLK, &lock);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return 0;
  // Both EAGAIN and EACCES report a conflicting lock.
  if (errno == EAGAIN || errno == EACCES) return kErrInUse;
  if (NoLocksHere(errno)) return 0;
  return ErrorFromErrno(errno, FileOp::kLock);
}

}  // namespace

int LockFile(int fd) {
  if (int e = Injected(FileOp::kLock)) return e;
  if (int err = TakeFlock(fd)) return err;
  if (int err = TakeRecordLock(fd)) {
    // The flock is released so that a refusal leaves neither lock held.
    flock(fd, LOCK_UN);
    return err;
  }
  return 0;
}

// A null hook turns fault injection off.
void SetFileFaultHook(FileFaultHook hook) { fault_hook = hook; }

int InjectedFault(FileOp op) { return Injected(op); }

}  // namespace korvelt::platform
