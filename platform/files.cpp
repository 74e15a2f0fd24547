// Files: DOS file handles on POSIX descriptors. Every operation returns 0 or an
// error code (errno values, 100 for a read past the end, 101 for a short write).
#include "files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "console.h"
#include "internal.h"

namespace platform {
namespace {

constexpr std::size_t OperationKinds = static_cast<std::size_t>(FileOperation::Run) + 1;

// One pending fault of a kind and the number of operations of that kind so far.
struct FaultEntry {
    bool Pending;  // a fault waits for its operation
    int Code;      // the code the faulted operation returns
    int Skip;      // operations of the kind still to let through before the fault
    int Count;     // operations of the kind run since the last ClearFileFaults
};

struct FilesState {
    std::array<FaultEntry, OperationKinds> Faults;
};
FilesState Files{};

// ASCII letters compared with case ignored; other bytes must be equal.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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

// A full disk (or a full quota) is the short write of DOS.
int WriteErrorCode(int error) {
    return (error == ENOSPC || error == EDQUOT) ? ErrorDiskWrite : error;
}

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

}  // namespace

// ---- Fault switch ----------------------------------------------------------------

int TakeFileFault(FileOperation operation) {
    FaultEntry& fault = Files.Faults[static_cast<std::size_t>(operation)];
    ++fault.Count;
    if (!fault.Pending) return 0;
    if (fault.Skip > 0) {
        --fault.Skip;
        return 0;
    }
    fault.Pending = false;
    return fault.Code;
}

void FailNextFileOperation(FileOperation operation, int code, int skip) {
    FaultEntry& fault = Files.Faults[static_cast<std::size_t>(operation)];
    fault.Pending = code != 0;
    fault.Code = code;
    fault.Skip = skip < 0 ? 0 : skip;
}

// Clears every pending fault and starts the counts again from 0.
void ClearFileFaults() {
    for (FaultEntry& fault : Files.Faults) fault = FaultEntry{false, 0, 0, 0};
}

int FileOperationCount(FileOperation operation) {
    return Files.Faults[static_cast<std::size_t>(operation)].Count;
}

static_assert(ErrorFileNotFound == ENOENT);

// ---- Names ---------------------------------------------------------------------------

bool SameFile(std::string_view first, std::string_view second) {
    char a[PathCapacity];
    char b[PathCapacity];
    if (first.empty() || second.empty() || first.size() >= PathCapacity || second.size() >= PathCapacity)
        return false;
    if (first.find('\0') != std::string_view::npos || second.find('\0') != std::string_view::npos)
        return false;
    std::memcpy(a, first.data(), first.size());
    a[first.size()] = '\0';
    std::memcpy(b, second.data(), second.size());
    b[second.size()] = '\0';
    struct stat infoA;
    struct stat infoB;
    if (::stat(a, &infoA) != 0 || ::stat(b, &infoB) != 0) return false;
    return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}


int ResolveFileName(std::string_view name, char (&path)[PathCapacity]) {
    path[0] = '\0';
    if (name.empty() || name.find('\0') != std::string_view::npos) return ENOENT;
    if (name.size() >= PathCapacity) return ENAMETOOLONG;
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';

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

// ---- Opening and closing ---------------------------------------------------------------

int OpenFile(FileHandle& file, std::string_view name, FileAccess access) {
    file.Descriptor = -1;
    CopyName(file, name);
    if (int fault = TakeFileFault(FileOperation::Open)) return fault;
    char path[PathCapacity];
    int resolved = ResolveFileName(name, path);
    if (path[0] == '\0') return resolved;
    int descriptor = -1;
    int flags = access == FileAccess::Read ? O_RDONLY : O_RDWR;
    if (int error = OpenDescriptor(path, flags, descriptor)) return error;
    // A directory opens for reading on POSIX; as a file it is refused.
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        int error = errno;
        ::close(descriptor);
        return error;
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        return EISDIR;
    }
    file.Descriptor = descriptor;
    return 0;
}

// An existing file of the name with case ignored is truncated; a new one is made
// with the name as given.
int CreateFile(FileHandle& file, std::string_view name) {
    file.Descriptor = -1;
    CopyName(file, name);
    if (int fault = TakeFileFault(FileOperation::Create)) return fault;
    char path[PathCapacity];
    int resolved = ResolveFileName(name, path);
    if (path[0] == '\0') return resolved;
    return OpenDescriptor(path, O_RDWR | O_CREAT | O_TRUNC, file.Descriptor);
}

int AppendFile(FileHandle& file, std::string_view name) {
    file.Descriptor = -1;
    CopyName(file, name);
    if (int fault = TakeFileFault(FileOperation::Append)) return fault;
    char path[PathCapacity];
    int resolved = ResolveFileName(name, path);
    if (path[0] == '\0') return resolved;
    return OpenDescriptor(path, O_WRONLY | O_APPEND, file.Descriptor);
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
    if (int fault = TakeFileFault(FileOperation::Read)) return fault;
    if (file.Descriptor < 0) return EBADF;
    char* bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::read(file.Descriptor, bytes + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ErrorReadPastEnd;
        got += static_cast<std::size_t>(n);
    }
    return 0;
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
    int resolved = ResolveFileName(name, path);
    if (path[0] == '\0') return resolved;
    if (::unlink(path) != 0) return errno;
    return 0;
}

int RenameFile(std::string_view from, std::string_view to) {
    if (int fault = TakeFileFault(FileOperation::Rename)) return fault;
    char fromPath[PathCapacity];
    int resolved = ResolveFileName(from, fromPath);
    if (fromPath[0] == '\0') return resolved;
    char toPath[PathCapacity];
    resolved = ResolveFileName(to, toPath);
    if (toPath[0] == '\0') return resolved;
    // A target that resolves to the source itself is a change of case only: the new
    // name is then used as given.
    if (resolved == 0 && std::strcmp(fromPath, toPath) == 0) {
        std::memcpy(toPath, to.data(), to.size());
        toPath[to.size()] = '\0';
    }
    if (::rename(fromPath, toPath) != 0) return errno;
    return 0;
}

// The name is used as given: an existing directory of another case is a different
// directory on POSIX, and files written behind this name go into the new one.
int MakeDirectory(std::string_view name) {
    if (int fault = TakeFileFault(FileOperation::MakeDirectory)) return fault;
    if (name.empty() || name.find('\0') != std::string_view::npos) return ENOENT;
    char path[PathCapacity];
    if (name.size() >= PathCapacity) return ENAMETOOLONG;
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';
    if (::mkdir(path, 0777) != 0) return errno;
    return 0;
}

// ---- Reports -----------------------------------------------------------------------------

const char* ErrorText(int code) {
    if (code == ErrorReadPastEnd) return "Read past end of file";
    if (code == ErrorDiskWrite) return "Disk write error";
    return std::strerror(code);
}

void IoErrorStop(int code, std::string_view name) {
    const char* program = ProgramName();
    if (program == nullptr) program = "";
    char line[640];
    int length = std::snprintf(line, sizeof(line), "%s: I/O error %d (%s) on %.*s", program, code,
                               ErrorText(code), static_cast<int>(name.size() < 300 ? name.size() : 300),
                               name.data());
    if (length < 0) length = 0;
    if (static_cast<std::size_t>(length) >= sizeof(line)) length = sizeof(line) - 1;
    std::string_view report(line, static_cast<std::size_t>(length));
    RecordStopReport(report);
    // The report stands on a line of its own, not behind a prompt the program wrote.
    if (WhereX() != 1) WriteLineEnd();
    WriteText(report);
    WriteLineEnd();
    ExitProgram(code);
}

}  // namespace platform
