// SPDX-License-Identifier: GPL-2.0-or-later
// Files: DOS file handles on POSIX descriptors. Every operation returns 0 or an
// error code (errno values, 100 for a read past the end, 101 for a short write).
#include "files.h"
#include "files/filefaults.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "files/filenames.h"
#include "text.h"

namespace platform {
namespace {

struct FilesState {
    unsigned long long NameCounter;  // CreateNewFile's draws so far
};
FilesState Files{};

bool SameIgnoringCase(const char* entry, std::string_view name) {
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
        if (entry[i] == '\0' || FoldCase(entry[i]) != FoldCase(name[i])) return false;
    }
    return entry[i] == '\0';
}

void CopyName(FileHandle& file, std::string_view name) {
    std::size_t n = name.size() < sizeof(file.Name) - 1 ? name.size() : sizeof(file.Name) - 1;
    std::memcpy(file.Name, name.data(), n);
    file.Name[n] = '\0';
}


// A file without its owner's write bit is read-only, as with DOS's attribute: it is
// neither written, nor deleted, nor replaced by a rename. The mode bits decide, so
// that root, who passes every access test, is refused as well.
bool ReadOnlyFile(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0; }

int OpenDescriptor(const char* path, int flags, int& descriptor) {
    for (;;) {
        int fd = ::open(path, flags | O_CLOEXEC, 0666);
        if (fd >= 0) {
            descriptor = fd;
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

// Checks what an open descriptor names before it is handed out: a directory is no
// file, a read-only file is not opened for writing, and a file to read is a regular
// one (a FIFO or a device would block its reads or never end them). 0, or the code
// with the descriptor closed.
int CheckOpened(int descriptor, bool writing) {
    struct stat info;
    int error = ::fstat(descriptor, &info) != 0 ? errno : 0;
    if (error == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
    if (error == 0 && writing && ReadOnlyFile(info)) error = EACCES;
    if (error == 0 && !writing && !S_ISREG(info.st_mode)) error = ErrorNotRegularFile;
    if (error != 0) ::close(descriptor);
    return error;
}

// The start of every open by name: the handle closed and named for reports, and
// the operation counted by the fault switch. 0, or the fault's code to return.
int BeginOpen(FileHandle& file, std::string_view name, FileOperation operation) {
    file.Descriptor = -1;
    CopyName(file, name);
    return TakeFileFault(operation);
}

// Opens an existing file of the name with flags: the name as spelled first (no look
// beforehand), and only when there is none the entry that matches with case ignored.
int OpenByName(FileHandle& file, std::string_view name, FileOperation operation, int flags) {
    if (int fault = BeginOpen(file, name, operation)) return fault;
    char path[PathCapacity];
    if (int error = NamePath(name, path)) return error;
    int descriptor = -1;
    int error = OpenDescriptor(path, flags, descriptor);
    if (error == ENOENT) {
        if (int resolved = ResolveFileName(name, path)) return resolved;
        error = OpenDescriptor(path, flags, descriptor);
    }
    if (error != 0) return error;
    if (int error = CheckOpened(descriptor, (flags & O_ACCMODE) != O_RDONLY)) return error;
    file.Descriptor = descriptor;
    return 0;
}

}  // namespace

// A full disk (or a full quota) is the short write of DOS, and so is a write past
// the file size limit (SIGXFSZ is ignored, so the system answers it with EFBIG).
int WriteErrorCode(int error) {
    return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? ErrorDiskWrite : error;
}

static_assert(ErrorFileNotFound == ENOENT);

// ---- Names ---------------------------------------------------------------------------

int NamePath(std::string_view name, char (&path)[PathCapacity]) {
    path[0] = '\0';
    if (name.empty() || name.find('\0') != std::string_view::npos) return ENOENT;
    if (name.size() >= PathCapacity) return ENAMETOOLONG;
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';
    return 0;
}

bool SameFile(std::string_view first, std::string_view second) {
    char a[PathCapacity];
    char b[PathCapacity];
    if (NamePath(first, a) != 0 || NamePath(second, b) != 0) return false;
    struct stat infoA;
    struct stat infoB;
    if (::stat(a, &infoA) != 0 || ::stat(b, &infoB) != 0) return false;
    return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}


bool IsDosDeviceName(std::string_view file) {
    std::string_view base = file.substr(0, file.find('.'));
    char folded[9] = {};
    if (base.size() > 8) return false;
    for (std::size_t i = 0; i < base.size(); ++i) folded[i] = FoldCase(base[i]);
    std::string_view name(folded, base.size());
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) {
        if (name == device) return true;
    }
    return name.size() == 4 && (name.substr(0, 3) == "COM" || name.substr(0, 3) == "LPT") && IsDigit(name[3]) &&
           name[3] != '0';
}

int ResolveFileName(std::string_view name, char (&path)[PathCapacity]) {
    if (int error = NamePath(name, path)) return error;

    struct stat info;
    if (::lstat(path, &info) == 0) return 0;
    if (errno != ENOENT) return errno;

    // Not there as spelled: look in its directory (taken as spelled) for the first
    // entry that matches with case ignored.
    std::size_t slash = name.rfind('/');
    std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (leaf.empty()) return ENOENT;
    std::size_t folderLength = slash == std::string_view::npos ? 0 : slash + 1;
    char folder[PathCapacity];
    if (folderLength == 0) {
        std::strcpy(folder, ".");
    } else {
        std::memcpy(folder, name.data(), folderLength);
        folder[folderLength] = '\0';
    }

    DIR* directory = ::opendir(folder);
    if (directory == nullptr) return ENOENT;
    int result = ENOENT;
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(directory);
        if (entry == nullptr) break;
        if (!SameIgnoringCase(entry->d_name, leaf)) continue;
        std::size_t entryLength = std::strlen(entry->d_name);
        if (folderLength + entryLength >= PathCapacity) break;
        std::memcpy(path + folderLength, entry->d_name, entryLength + 1);
        result = 0;
        break;
    }
    ::closedir(directory);
    return result;
}

int FindDirectory(std::string_view name, char* out, std::size_t room) {
    char path[PathCapacity];
    if (int error = ResolveFileName(name, path)) return error;
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return ENOENT;
    const std::size_t length = std::strlen(path);
    if (length >= room) return ENAMETOOLONG;
    std::memcpy(out, path, length + 1);
    return 0;
}

bool StreamsShareFile(std::FILE* first, std::FILE* second) {
    struct stat a;
    struct stat b;
    if (::fstat(::fileno(first), &a) != 0 || ::fstat(::fileno(second), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

// ---- Opening and closing ---------------------------------------------------------------

int OpenFile(FileHandle& file, std::string_view name, FileAccess access) {
    if (access == FileAccess::ReadWrite) return OpenByName(file, name, FileOperation::Open, O_RDWR);
    // Without blocking: the open of a FIFO would wait for a writer; a terminal
    // opened here never becomes the controlling one. A regular file ignores both.
    const int opened = OpenByName(file, name, FileOperation::Open, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (opened == 0) ::fcntl(file.Descriptor, F_SETFL, ::fcntl(file.Descriptor, F_GETFL) & ~O_NONBLOCK);
    return opened;
}

// An existing file of the name with case ignored is truncated; a new one is made
// with the name as given. Neither is ever reached through a link: a link of the
// name is refused (ELOOP), so no file outside the directory is created or changed.
int CreateFile(FileHandle& file, std::string_view name) {
    if (int fault = BeginOpen(file, name, FileOperation::Create)) return fault;
    // The entry that matches with case ignored, else the name as given.
    char path[PathCapacity];
    int resolved = ResolveFileName(name, path);
    if (path[0] == '\0') return resolved;
    int descriptor = -1;
    int error = OpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, descriptor);
    if (error == EEXIST) {
        // There is one already: the file itself is truncated once it is known to be
        // a writable file (a device, which cannot be truncated, is left as it is).
        error = OpenDescriptor(path, O_RDWR | O_NOFOLLOW, descriptor);
        if (error == 0) error = CheckOpened(descriptor, true);
        if (error == 0 && ::ftruncate(descriptor, 0) != 0 && errno != EINVAL) {
            error = errno;
            ::close(descriptor);
        }
    }
    if (error != 0) return error;
    file.Descriptor = descriptor;
    return 0;
}

// A file that no entry of the directory holds yet: prefix, six letters or digits,
// suffix. The name is taken only by creating the file (O_EXCL), so an existing entry
// of that name, a link included, is never opened; another name is tried instead.
int CreateNewFile(FileHandle& file, std::string_view prefix, std::string_view suffix) {
    file.Descriptor = -1;
    file.Name[0] = '\0';
    if (int fault = TakeFileFault(FileOperation::Create)) return fault;
    constexpr int Tries = 100;
    constexpr std::size_t UniqueLength = 6;
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (prefix.size() + UniqueLength + suffix.size() >= sizeof(file.Name)) return ENAMETOOLONG;
    // Process id, time and a counter stirred together: two programs started at the
    // same moment draw different names, and a clash only costs another try.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = (static_cast<unsigned long long>(::getpid()) << 32) ^
                              static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(now.tv_sec) << 20);
    if (FixedNewFileNameSeed(seed)) Files.NameCounter = 0;
    int error = EEXIST;
    for (int attempt = 0; attempt < Tries && error == EEXIST; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL + ++Files.NameCounter;
        unsigned long long bits = seed >> 16;
        char name[sizeof(file.Name)];
        std::size_t length = 0;
        std::memcpy(name, prefix.data(), prefix.size());
        length += prefix.size();
        for (std::size_t i = 0; i < UniqueLength; ++i, bits /= 36) name[length++] = Letters[bits % 36];
        std::memcpy(name + length, suffix.data(), suffix.size());
        length += suffix.size();
        name[length] = '\0';
        int descriptor = -1;
        error = OpenDescriptor(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, descriptor);
        if (error == 0) {
            file.Descriptor = descriptor;
            std::memcpy(file.Name, name, length + 1);
        }
    }
    return error;
}

// Writes go to the end of the existing file; like a create, never through a link.
int AppendFile(FileHandle& file, std::string_view name) {
    return OpenByName(file, name, FileOperation::Append, O_WRONLY | O_APPEND | O_NOFOLLOW);
}

// Linux releases the descriptor even when close reports an error, so the handle is
// closed afterwards in every case (a faulted close too).
int CloseFile(FileHandle& file) {
    int fault = TakeFileFault(FileOperation::Close);
    if (file.Descriptor < 0) return fault ? fault : EBADF;
    int descriptor = file.Descriptor;
    file.Descriptor = -1;
    if (::close(descriptor) != 0 && fault == 0) {
        // EINTR: the descriptor is gone and nothing was lost that a retry could save.
        if (errno != EINTR) return WriteErrorCode(errno);
    }
    return fault;
}

// ---- Reading and writing ---------------------------------------------------------------

int ReadSome(FileHandle& file, void* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (int fault = TakeFileFault(FileOperation::Read)) return fault;
    if (file.Descriptor < 0) return EBADF;
    char* bytes = static_cast<char*>(buffer);
    while (got < count) {
        ssize_t n = ::read(file.Descriptor, bytes + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

int ReadBytes(FileHandle& file, void* buffer, std::size_t count) {
    std::size_t got = 0;
    if (int error = ReadSome(file, buffer, count, got)) return error;
    return got < count ? ErrorReadPastEnd : 0;
}

int WriteBytes(FileHandle& file, const void* buffer, std::size_t count) {
    if (int fault = TakeFileFault(FileOperation::Write)) return fault;
    if (file.Descriptor < 0) return EBADF;
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t put = 0;
    while (put < count) {
        ssize_t n = ::write(file.Descriptor, bytes + put, count - put);
        if (n < 0) {
            if (errno == EINTR) continue;
            return WriteErrorCode(errno);
        }
        if (n == 0) return ErrorDiskWrite;
        put += static_cast<std::size_t>(n);
    }
    return 0;
}

// ---- Position ------------------------------------------------------------------------------

int SeekFile(FileHandle& file, std::int64_t byteOffset) {
    if (int fault = TakeFileFault(FileOperation::Seek)) return fault;
    if (file.Descriptor < 0) return EBADF;
    if (byteOffset < 0) return EINVAL;
    if (::lseek(file.Descriptor, static_cast<off_t>(byteOffset), SEEK_SET) < 0) return errno;
    return 0;
}

int SeekRecord(FileHandle& file, std::int64_t record, std::size_t recordSize) {
    // Counted as a seek also when refused, so that fault runs see every call.
    if (record < 0 || recordSize == 0 ||
        static_cast<std::uint64_t>(record) > static_cast<std::uint64_t>(INT64_MAX) / recordSize) {
        if (int fault = TakeFileFault(FileOperation::Seek)) return fault;
        return EINVAL;
    }
    return SeekFile(file, record * static_cast<std::int64_t>(recordSize));
}

int FilePosition(FileHandle& file, std::int64_t& position) {
    position = 0;
    if (int fault = TakeFileFault(FileOperation::Seek)) return fault;
    if (file.Descriptor < 0) return EBADF;
    off_t at = ::lseek(file.Descriptor, 0, SEEK_CUR);
    if (at < 0) return errno;
    position = at;
    return 0;
}

int FileSize(FileHandle& file, std::int64_t& size) {
    size = 0;
    if (int fault = TakeFileFault(FileOperation::Seek)) return fault;
    if (file.Descriptor < 0) return EBADF;
    struct stat info;
    if (::fstat(file.Descriptor, &info) != 0) return errno;
    size = info.st_size;
    return 0;
}

// ---- Names in the directory ------------------------------------------------------------

int DeleteFile(std::string_view name) {
    if (int fault = TakeFileFault(FileOperation::Delete)) return fault;
    char path[PathCapacity];
    if (int error = NamePath(name, path)) return error;
    // The entry itself goes, a link included (never what it points to); a read-only
    // file stays. The name as spelled is looked at once; only without it is the
    // directory searched.
    struct stat info;
    bool known = ::lstat(path, &info) == 0;
    if (!known) {
        int resolved = ResolveFileName(name, path);
        if (path[0] == '\0') return resolved;
        known = ::lstat(path, &info) == 0;
    }
    if (known && ReadOnlyFile(info)) return EACCES;
    if (::unlink(path) != 0) return errno;
    return 0;
}

namespace {

// The start of both renames: the operation counted by the fault switch and both
// names resolved. 0 with targetFound telling whether the target names an entry, or
// the code to return.
int BeginRename(std::string_view from, std::string_view to, char (&fromPath)[PathCapacity],
                char (&toPath)[PathCapacity], bool& targetFound) {
    if (int fault = TakeFileFault(FileOperation::Rename)) return fault;
    int resolved = ResolveFileName(from, fromPath);
    if (fromPath[0] == '\0') return resolved;
    resolved = ResolveFileName(to, toPath);
    if (toPath[0] == '\0') return resolved;
    targetFound = resolved == 0;
    return 0;
}

}  // namespace

int RenameFile(std::string_view from, std::string_view to) {
    char fromPath[PathCapacity];
    char toPath[PathCapacity];
    bool targetFound = false;
    if (int error = BeginRename(from, to, fromPath, toPath, targetFound)) return error;
    // A target that resolves to the source itself is a change of case only: the new
    // name is then used as given.
    if (targetFound && std::strcmp(fromPath, toPath) == 0) {
        NamePath(to, toPath);
    } else if (targetFound) {
        // A read-only file is not replaced.
        struct stat info;
        if (::lstat(toPath, &info) == 0 && ReadOnlyFile(info)) return EACCES;
    }
    if (::rename(fromPath, toPath) != 0) return errno;
    return 0;
}

int RenameFileNoReplace(std::string_view from, std::string_view to) {
    char fromPath[PathCapacity];
    char toPath[PathCapacity];
    bool targetFound = false;
    if (int error = BeginRename(from, to, fromPath, toPath, targetFound)) return error;
    if (targetFound) return EEXIST;
#if defined(RENAME_NOREPLACE)
    // The system refuses a target that appeared since the look-up.
    if (::renameat2(AT_FDCWD, fromPath, AT_FDCWD, toPath, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Where the file system has no such rename: a second name made by link, which
    // never replaces, then the first removed.
    if (::link(fromPath, toPath) != 0) return errno;
    ::unlink(fromPath);
    return 0;
}

// The name is used as given: an existing directory of another case is a different
// directory on POSIX, and files written behind this name go into the new one.
int MakeDirectory(std::string_view name) {
    if (int fault = TakeFileFault(FileOperation::MakeDirectory)) return fault;
    char path[PathCapacity];
    if (int error = NamePath(name, path)) return error;
    if (::mkdir(path, 0777) != 0) return errno;
    return 0;
}

// ---- Reports -----------------------------------------------------------------------------

const char* ErrorText(int code) {
    if (code == ErrorReadPastEnd) return "Read past end of file";
    if (code == ErrorDiskWrite) return "Disk write error";
    if (code == ErrorNotRegularFile) return "not a regular file";
    return std::strerror(code);
}

}  // namespace platform
