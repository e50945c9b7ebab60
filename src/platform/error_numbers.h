// Every error number of the system's error table, named once. The file
// layer maps the machine's failures onto the DOS and run-time numbers; the
// toolkit (database engine, index engine, form input, screen services) adds
// its own from 210 on. The texts are in base/error.cc.
#ifndef KORVELT_PLATFORM_ERROR_NUMBERS_H_
#define KORVELT_PLATFORM_ERROR_NUMBERS_H_

#include <cstdint>

namespace korvelt::platform {

// DOS errors.
inline constexpr int16_t kErrInvalidFunction = 1;
// ErrorFromErrno gives this only for ENOENT.
inline constexpr int16_t kErrFileNotFound = 2;
// ENOTDIR, ENAMETOOLONG and ELOOP all map here, so a bad directory part or a loop of links reads
// as a missing path.
inline constexpr int16_t kErrPathNotFound = 3;
inline constexpr int16_t kErrTooManyOpenFiles = 4;
// The broadest mapping: EACCES, EPERM, EISDIR, EEXIST, EBUSY, ETXTBSY, any errno ErrorFromErrno
// does not list when opening, and OpenFile's refusal of a directory all come out as 5.
inline constexpr int16_t kErrAccessDenied = 5;
inline constexpr int16_t kErrInvalidHandle = 6;
inline constexpr int16_t kErrNotEnoughMemory = 8;
// EINVAL maps here whatever the operation.
inline constexpr int16_t kErrInvalidAccessCode = 12;
inline constexpr int16_t kErrInvalidDrive = 15;
inline constexpr int16_t kErrRemoveCurrentDir = 16;
// EXDEV maps here, e.g. a rename between two file systems.
inline constexpr int16_t kErrRenameAcrossDrives = 17;

// Run-time I/O errors.
inline constexpr int16_t kErrDiskRead = 100;
// Also ENOSPC, EDQUOT, EFBIG, EIO outside reads, and a positioned write that makes no progress.
inline constexpr int16_t kErrDiskWrite = 101;
inline constexpr int16_t kErrFileNotAssigned = 102;
inline constexpr int16_t kErrFileNotOpen = 103;
inline constexpr int16_t kErrNotOpenForInput = 104;
inline constexpr int16_t kErrNotOpenForOutput = 105;
inline constexpr int16_t kErrInvalidNumber = 106;
// EROFS maps here, so a read-only file system reads as a write-protected disk.
inline constexpr int16_t kErrWriteProtected = 150;
inline constexpr int16_t kErrUnknownUnit = 151;
inline constexpr int16_t kErrDriveNotReady = 152;
inline constexpr int16_t kErrUnknownCommand = 153;
inline constexpr int16_t kErrCrc = 154;
inline constexpr int16_t kErrBadRequestLength = 155;
// ESPIPE, a positioned read or write on a pipe, maps here.
inline constexpr int16_t kErrSeek = 156;
inline constexpr int16_t kErrUnknownMedia = 157;
inline constexpr int16_t kErrSectorNotFound = 158;
inline constexpr int16_t kErrPaperOut = 159;
inline constexpr int16_t kErrDeviceWrite = 160;
inline constexpr int16_t kErrDeviceRead = 161;
// The fallback for an unlisted errno on size, close, remove, rename, lock and unnamed-file
// operations.
inline constexpr int16_t kErrHardware = 162;

// Run-time errors.
inline constexpr int16_t kErrDivisionByZero = 200;
inline constexpr int16_t kErrRangeCheck = 201;
inline constexpr int16_t kErrStackOverflow = 202;
inline constexpr int16_t kErrHeapOverflow = 203;
inline constexpr int16_t kErrInvalidPointerOp = 204;
inline constexpr int16_t kErrFloatOverflow = 205;
inline constexpr int16_t kErrFloatUnderflow = 206;
inline constexpr int16_t kErrFloatInvalid = 207;
inline constexpr int16_t kErrOverlayManager = 208;
inline constexpr int16_t kErrOverlayRead = 209;

// The toolkit's own.
inline constexpr int16_t kErrNotDbase = 210;
inline constexpr int16_t kErrFieldType = 211;
inline constexpr int16_t kErrRange = 212;
inline constexpr int16_t kErrUnexpectedEof = 213;
// LockFile returns this when another open handle holds a lock that excludes this one.
inline constexpr int16_t kErrInUse = 214;
inline constexpr int16_t kErrNoDatabase = 215;
inline constexpr int16_t kErrInvalidSize = 216;
inline constexpr int16_t kErrMemory = 217;
inline constexpr int16_t kErrPointer = 218;
inline constexpr int16_t kErrDupHandle = 219;
inline constexpr int16_t kErrParameter = 220;
inline constexpr int16_t kErrIndexNotOpen = 221;
inline constexpr int16_t kErrIndexCorrupt = 222;
inline constexpr int16_t kErrIndexVersion = 223;
inline constexpr int16_t kErrInternal = 254;

}  // namespace korvelt::platform

#endif  // KORVELT_PLATFORM_ERROR_NUMBERS_H_
