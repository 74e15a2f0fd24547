// SPDX-License-Identifier: GPL-2.0-or-later
// Files: DOS file handles on POSIX files. Open, create, append, block and record
// reads and writes, seek, position, close, delete, rename, make directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace platform {

// Error codes beside errno values (ENOENT 2, EACCES 13, EISDIR 21, ...).
constexpr int ErrorFileNotFound = 2;   // ENOENT: no such file
constexpr int ErrorReadPastEnd = 100;  // a read got fewer bytes than asked
constexpr int ErrorDiskWrite = 101;    // a write put fewer bytes on the disk than asked, or the disk is full
constexpr int ErrorNotRegularFile = 102;  // a file opened to read is a FIFO, a device or a socket

// An open file. Descriptor is -1 when closed.
struct FileHandle {
    int Descriptor;
    char Name[256];  // the name as the program gave it (for error reports)
};

enum class FileAccess : std::uint8_t { Read, ReadWrite };

// Names: a name that does not exist as spelled is resolved to the one directory
// entry that matches it with case ignored (DOOM1.WAD finds doom1.wad); creating a
// new file uses the name as given. "*" and "?" are ordinary characters here.
// A create, an append and a delete never go through a link (a delete removes the
// link itself). A file without its owner's write bit is read-only: opening it for
// writing, truncating, deleting it or renaming onto it gives 13 (EACCES), for root
// too. Every operation returns 0 or an error code.

// An existing file, positioned at 0. To read, only a regular file: a FIFO, device or
// socket is refused with ErrorNotRegularFile, and the open never waits for a writer.
int OpenFile(FileHandle& file, std::string_view name, FileAccess access);
int CreateFile(FileHandle& file, std::string_view name);   // create or truncate, read and write
int AppendFile(FileHandle& file, std::string_view name);   // existing file, writes go to its end
// Creates a new file, read and write, in the current directory under a name that no
// entry holds: prefix, six letters or digits, suffix. file.Name holds the name taken.
// Counted as a Create by the fault switch.
int CreateNewFile(FileHandle& file, std::string_view prefix, std::string_view suffix);
// Reads exactly count bytes; fewer gives ErrorReadPastEnd (the bytes that came are in buffer).
int ReadBytes(FileHandle& file, void* buffer, std::size_t count);
// Reads up to count bytes; got tells how many came (0 at the end of the file).
int ReadSome(FileHandle& file, void* buffer, std::size_t count, std::size_t& got);
// Writes exactly count bytes; fewer, or a full disk, gives ErrorDiskWrite.
int WriteBytes(FileHandle& file, const void* buffer, std::size_t count);
int SeekFile(FileHandle& file, std::int64_t byteOffset);  // from the start of the file
int SeekRecord(FileHandle& file, std::int64_t record, std::size_t recordSize);
int FilePosition(FileHandle& file, std::int64_t& position);  // tests only
int FileSize(FileHandle& file, std::int64_t& size);
int CloseFile(FileHandle& file);  // a full disk that shows only here gives ErrorDiskWrite
int DeleteFile(std::string_view name);
int RenameFile(std::string_view from, std::string_view to);  // replaces an existing target
// Renames from to a name that no entry holds (case ignored, as for every name here):
// ErrorFileExists (EEXIST) when one does, also one that appears meanwhile, and from
// stays then. Never replaces anything.
int RenameFileNoReplace(std::string_view from, std::string_view to);
int MakeDirectory(std::string_view name);
// True when both names, taken exactly as spelled (no case resolution), exist and are
// the same file: on a file system that ignores case, "Y.wad" and "Y.WAD" are.
bool SameFile(std::string_view first, std::string_view second);

// The existing directory that name names with case ignored (DUMP for dump, as a DOS
// machine made it): its name as the directory holds it, put into out (room bytes). 0,
// or ENOENT when there is none (a file of the name is none), ENAMETOOLONG when it does not fit.
int FindDirectory(std::string_view name, char* out, std::size_t room);
// True when DOS takes the file name for one of its devices (CON, PRN, AUX, NUL,
// CLOCK$, COM1 to COM9, LPT1 to LPT9): the part before the first ".", case ignored,
// whatever follows. DOS opens the device for such a name, never a file.
bool IsDosDeviceName(std::string_view file);
// True when both streams write to one and the same file (one terminal, or one file
// both are redirected to), so that a line one leaves open is continued by the other.
bool StreamsShareFile(std::FILE* first, std::FILE* second);

// The code of a write that failed with the system's error: ErrorDiskWrite for a full
// disk, a full quota or the file size limit (the short write of DOS), else error.
int WriteErrorCode(int error);
// The system's description of a code ("Permission denied"; "Read past end of file"
// for 100, "Disk write error" for 101).
const char* ErrorText(int code);

}  // namespace platform
