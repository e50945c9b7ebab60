#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvelt::platform {

namespace {

FileFaultHook fault_hook = nullptr;

int Injected(FileOp op) { return fault_hook ? fault_hook(op) : 0; }

std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

}  // namespace

int ErrorFromErrno(int err, FileOp op) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case EBUSY: case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EINVAL: return 12;
    case EXDEV: return 17;
    case EROFS: return 150;
    case ESPIPE: return 156;
    case ENOSPC: case EDQUOT: case EFBIG: return 101;
    case ENXIO: case ENODEV: return 152;
    case EIO: return op == FileOp::kRead ? 100 : 101;
    default:
      switch (op) {
        case FileOp::kRead: return 100;
        case FileOp::kWrite: case FileOp::kTruncate: case FileOp::kSync: return 101;
        case FileOp::kOpen: return 5;
        default: return 162;
      }
  }
}

int OpenFile(const std::string& name, OpenMode mode, int* fd) {
  *fd = -1;
  if (int e = Injected(FileOp::kOpen)) return e;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int r;
  do {
    r = open(name.c_str(), flags, 0666);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return ErrorFromErrno(errno, FileOp::kOpen);
  // A directory opens for reading on Linux; as a data file it is refused.
  struct stat st{};
  if (fstat(r, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(r);
    return 5;
  }
  *fd = r;
  return 0;
}

int ReadAt(int fd, uint64_t offset, void* buffer, size_t count, size_t* got) {
  *got = 0;
  if (int e = Injected(FileOp::kRead)) return e;
  auto* p = static_cast<char*>(buffer);
  while (*got < count) {
    const ssize_t n = pread(fd, p + *got, count - *got, static_cast<off_t>(offset + *got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno, FileOp::kRead);
    }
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
    if (n == 0) return 101;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int FileSize(int fd, uint64_t* size) {
  *size = 0;
  if (int e = Injected(FileOp::kSize)) return e;
  struct stat st{};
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
  return r == 0 ? 0 : ErrorFromErrno(errno, FileOp::kTruncate);
}

int SyncFile(int fd) {
  if (int e = Injected(FileOp::kSync)) return e;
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
  const int dir = open(DirectoryOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

int CopyFileMode(int from_fd, int to_fd) {
  struct stat st{};
  if (fstat(from_fd, &st) != 0) return ErrorFromErrno(errno, FileOp::kSize);
  if (fchmod(to_fd, st.st_mode & 07777) != 0) return ErrorFromErrno(errno, FileOp::kWrite);
  return 0;
}

bool FileReadable(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void SetFileFaultHook(FileFaultHook hook) { fault_hook = hook; }

}  // namespace korvelt::platform
