// A file that takes a name in one step: a packed data file, a rebuilt
// index, a written radiogram, a new data file.
//
// The new file is written where nobody sees it, forced to disk, and only
// then given its name, so that a kill, a crash or a full disk at any
// instant leaves the name holding the old file or the whole new one.
//
// Where the file system has unnamed files (O_TMPFILE), the file has no
// name at all until Commit: a kill before then leaves nothing. Commit
// links it under its temporary name and renames that over the target
// (or, where the name must be free, links it straight to the target).
// Elsewhere the file is created under its temporary name from the start.
//
// The one rule for leftovers: the temporary name is the target's name +
// "." + the process id + "~" (KORVELT.DBF.4711~); index builds once used
// the target's name + "." + the process id + "-" + a serial number + "~"
// (KORVELT.IND.4711-2~). A regular file of either form whose process no
// longer runs is a leftover of a killed program; Begin removes the
// leftovers of its target. Nothing else is ever removed: a link, a directory or anything but a regular file under the
// temporary name is "in the way" and makes Begin or Commit fail, naming
// it (InTheWay()).
#ifndef KORVELT_PLATFORM_NEW_FILE_H_
#define KORVELT_PLATFORM_NEW_FILE_H_

#include <string>

namespace korvelt::platform {

// The temporary name of a new file for `target` made by process `pid`.
std::string TemporaryName(const std::string& target, long pid);

// Removes the leftovers of `target` (the rule above). Quiet: what cannot
// be removed stays.
void RemoveLeftovers(const std::string& target);

class NewFile {
 public:
  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { Abandon(); }

  // Starts the new file for `target`, taken as given (a caller that keeps
  // a symbolic link a link passes the file the link ends at). The file is
  // empty, open for reading and writing, with mode 0666 less the umask.
  // 0 or the error number (5 with InTheWay() set when something that is
  // no leftover has the temporary name).
  int Begin(const std::string& target);

  // The new file's handle while it is being written. REQUIRES: Begin
  // succeeded and Commit has not released it.
  int fd() const { return fd_; }

  // How Commit gives the file its name.
  enum class Placement {
    kReplace,     // over whatever file has the name, atomically
    kOnlyIfFree,  // only when nothing has the name: else 5 and NameTaken()
  };

  // Forces what was written so far (data and metadata) to disk. A Commit
  // right after it, with nothing written between, does not force it again:
  // a caller may look at the keyboard between the two. 0 or the error.
  int Sync();

  // Forces the file to disk (unless Sync did), gives it the target's name
  // and makes the directory entry durable. The handle stays open (Release
  // takes it). 0 or the error number; on any failure the name is as it was
  // and the new file is still the caller's to Abandon.
  int Commit(Placement placement = Placement::kReplace);

  // After a successful Commit: the handle, now the caller's to close.
  int Release();

  // Closes the file and removes it unless it was committed.
  void Abandon();

  // What has the temporary name when Begin or Commit failed because of it
  // ("" otherwise).
  const std::string& InTheWay() const { return in_the_way_; }
  // Commit with kOnlyIfFree failed because the name is taken.
  bool NameTaken() const { return name_taken_; }

 private:
  int LinkTo(const std::string& name);

  std::string target_;
  std::string temporary_;  // the temporary name, once the file has it
  int fd_ = -1;
  bool unnamed_ = false;  // made with O_TMPFILE and not yet linked
  bool committed_ = false;
  bool synced_ = false;
  bool name_taken_ = false;
  std::string in_the_way_;
};

// An unnamed scratch file in `directory` for work that is thrown away (an
// external sort's pages): it vanishes with its handle, however the program
// ends. Where the file system has no unnamed files it is created under a
// fresh name and that name removed at once. 0 or the error number.
int OpenScratchFile(const std::string& directory, int* fd);

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_NEW_FILE_H_
