#include "platform/new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error_numbers.h"
#include "platform/file.h"

namespace korvelt::platform {

namespace {

std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

std::string BaseOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

void SyncDirectoryOf(const std::string& name) {
  const int dir = open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  fsync(dir);
  close(dir);
}

// The process id a leftover's name carries after "<base>.": "<pid>~", or
// "<pid>-<n>~" as index builds named their new file before; 0 when the
// entry is of neither form.
long PidIn(const std::string& entry, const std::string& base) {
  if (entry.size() < base.size() + 3 || entry.compare(0, base.size(), base) != 0 || entry[base.size()] != '.' ||
      entry.back() != '~')
    return 0;
  const size_t start = base.size() + 1;
  const size_t end = entry.size() - 1;  // the '~'
  size_t i = start;
  long pid = 0;
  for (; i < end && entry[i] >= '0' && entry[i] <= '9'; ++i) {
    if (pid > 100000000) return 0;
    pid = pid * 10 + (entry[i] - '0');
  }
  if (i == start) return 0;
  if (i == end) return pid;
  if (entry[i] != '-' || i + 1 == end) return 0;
  for (++i; i < end; ++i)
    if (entry[i] < '0' || entry[i] > '9') return 0;
  return pid;
}

bool Running(long pid) {
  if (pid == static_cast<long>(getpid())) return true;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// An unnamed file in `directory`: 0 with *fd set; kNoUnnamedFiles where
// the file system (or the fault hook) has none, so that the caller takes
// the named way; else the error number.
constexpr int kNoUnnamedFiles = -1;

int OpenUnnamed(const std::string& directory, int* fd) {
  *fd = -1;
  // Linking an unnamed file goes through /proc.
  if (InjectedFault(FileOp::kUnnamed) != 0 || access("/proc/self/fd", X_OK) != 0) return kNoUnnamedFiles;
  if (int e = InjectedFault(FileOp::kOpen)) return e;
  int r;
  do {
    r = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  } while (r < 0 && errno == EINTR);
  if (r >= 0) {
    *fd = r;
    return 0;
  }
  // EOPNOTSUPP: this file system; EISDIR, EINVAL: a kernel without them.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return kNoUnnamedFiles;
  return ErrorFromErrno(errno, FileOp::kOpen);
}

}  // namespace

std::string TemporaryName(const std::string& target, long pid) { return target + "." + std::to_string(pid) + "~"; }

void RemoveLeftovers(const std::string& target) {
  const std::string base = BaseOf(target);
  const std::string dir_name = DirectoryOf(target);
  DIR* dir = opendir(dir_name.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    const std::string entry = e->d_name;
    const long pid = PidIn(entry, base);
    if (pid <= 0 || Running(pid)) continue;
    const std::string path = target.substr(0, target.size() - base.size()) + entry;
    // Only a regular file can be a leftover: anything else is not ours.
    if (KindOf(path) == PathKind::kRegular) unlink(path.c_str());
  }
  closedir(dir);
}

int NewFile::Begin(const std::string& target) {
  Abandon();
  target_ = target;
  committed_ = false;
  synced_ = false;
  name_taken_ = false;
  in_the_way_.clear();
  RemoveLeftovers(target);
  const int unnamed = OpenUnnamed(DirectoryOf(target), &fd_);
  if (unnamed == 0) {
    unnamed_ = true;
    return 0;
  }
  if (unnamed != kNoUnnamedFiles) return unnamed;
  const std::string temporary = TemporaryName(target, getpid());
  // The name carries this process's id: a regular file under it is an
  // earlier attempt of this same process, never another program's.
  switch (KindOf(temporary)) {
    case PathKind::kMissing: break;
    case PathKind::kRegular:
      if (int err = RemoveFile(temporary)) return err;
      break;
    default: in_the_way_ = temporary; return kErrAccessDenied;
  }
  int fd = -1;
  if (int err = OpenFile(temporary, OpenMode::kCreateNew, &fd)) {
    if (KindOf(temporary) != PathKind::kMissing) in_the_way_ = temporary;
    return err;
  }
  fd_ = fd;
  unnamed_ = false;
  temporary_ = temporary;
  return 0;
}

int NewFile::LinkTo(const std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

int NewFile::Sync() {
  if (fd_ < 0) return kErrInvalidHandle;
  if (int err = SyncFile(fd_)) return err;
  synced_ = true;
  return 0;
}

int NewFile::Commit(Placement placement) {
  name_taken_ = false;
  in_the_way_.clear();
  if (fd_ < 0) return kErrInvalidHandle;
  if (!synced_)
    if (int err = SyncFile(fd_)) return err;
  const bool replace = placement == Placement::kReplace;
  if (unnamed_ && !replace) {
    // Straight to the name, which must be free.
    if (int e = InjectedFault(FileOp::kRename)) return e;
    if (int e = LinkTo(target_)) {
      name_taken_ = e == EEXIST;
      return ErrorFromErrno(e, FileOp::kRename);
    }
    unnamed_ = false;
  } else {
    if (unnamed_) {
      const std::string temporary = TemporaryName(target_, getpid());
      int e = LinkTo(temporary);
      if (e == EEXIST && KindOf(temporary) == PathKind::kRegular) {
        unlink(temporary.c_str());  // this process's own, as in Begin
        e = LinkTo(temporary);
      }
      if (e != 0) {
        if (e == EEXIST) in_the_way_ = temporary;
        return ErrorFromErrno(e, FileOp::kRename);
      }
      unnamed_ = false;
      temporary_ = temporary;
    }
    if (int e = InjectedFault(FileOp::kRename)) return e;
    if (replace) {
      if (rename(temporary_.c_str(), target_.c_str()) != 0) return ErrorFromErrno(errno, FileOp::kRename);
    } else {
      // link(2) never replaces: a taken name fails it.
      if (link(temporary_.c_str(), target_.c_str()) != 0) {
        name_taken_ = errno == EEXIST;
        return ErrorFromErrno(errno, FileOp::kRename);
      }
      unlink(temporary_.c_str());
    }
    temporary_.clear();
  }
  SyncDirectoryOf(target_);
  committed_ = true;
  return 0;
}

int NewFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void NewFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  unnamed_ = false;
}

int OpenScratchFile(const std::string& directory, int* fd) {
  const int unnamed = OpenUnnamed(directory.empty() ? "." : directory, fd);
  if (unnamed != kNoUnnamedFiles) return unnamed;
  std::string name = (directory.empty() ? std::string(".") : directory) + "/.scratch-XXXXXX";
  int made;
  do {
    made = mkostemp(name.data(), O_CLOEXEC);
  } while (made < 0 && errno == EINTR);
  if (made < 0) return ErrorFromErrno(errno, FileOp::kOpen);
  unlink(name.c_str());
  *fd = made;
  return 0;
}

}  // namespace korvelt::platform
