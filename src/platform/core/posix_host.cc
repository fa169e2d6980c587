// The real host: thin wrappers over POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/core/host.h"

// POSIX leaves this declaration to the program. Environment copies the list, and StartCommand
// hands it to the shell it spawns.
extern char** environ;

namespace twin {
namespace {

// The result of a call that gives -1 and errno on failure.
Status Result(int64_t r) { return r < 0 ? HostErrnoStatus(errno) : Status::Ok(); }

// A transfer of n bytes in as many calls as it takes: the count moved, the
// refusal only when nothing moved.
template <typename Call>
Status Transfer(size_t n, size_t* moved, Call call) {
  // Counts the bytes moved so far; each call gets it to work out where to go on and how much is
  // left.
  size_t done = 0;
  while (done < n) {
    ssize_t r = call(done);
    if (r < 0) {
      if (errno == EINTR) continue;
      // An error after some bytes have moved is not reported here: the caller gets Ok with a short
      // count, and meets the error itself if it asks for the rest.
      if (done > 0) break;
      *moved = 0;
      return HostErrnoStatus(errno);
    }
    // For a read this is the end of the file. Going on would ask the same question forever.
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  *moved = done;
  return Status::Ok();
}

class PosixHost : public Host {
 public:
  Status Open(const std::string& path, int flags, int* fd, int mode) override {
    int r;
    do {
      // Close-on-exec keeps the descriptor out of the shells that StartCommand spawns.
      r = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (r < 0 && errno == EINTR);
    *fd = r < 0 ? -1 : r;
    return Result(r);
  }
  // Not repeated on EINTR: Linux has released the descriptor by then, and a second close could hit
  // a file opened since under the same number.
  Status Close(int fd) override { return Result(::close(fd)); }
  // A single read, so a count below n is normal on a pipe or terminal and does not mean the end;
  // only a count of 0 with Ok does. ReadAt, by contrast, goes on until n bytes or the end of the
  // file.
  Status Read(int fd, void* buf, size_t n, size_t* got) override {
    ssize_t r;
    do {
      r = ::read(fd, buf, n);
    } while (r < 0 && errno == EINTR);
    *got = r < 0 ? 0 : static_cast<size_t>(r);
    return Result(r);
  }
  Status Write(int fd, const void* buf, size_t n, size_t* put) override {
    return Transfer(n, put, [&](size_t done) {
      return ::write(fd, static_cast<const char*>(buf) + done, n - done);
    });
  }
  // Leaves the descriptor's own position alone. If 60 of 100 bytes come at first, the next call
  // asks for 40 at offset + 60.
  Status ReadAt(int fd, void* buf, size_t n, int64_t offset, size_t* got) override {
    return Transfer(n, got, [&](size_t done) {
      return ::pread(fd, static_cast<char*>(buf) + done, n - done,
                     offset + static_cast<int64_t>(done));
    });
  }
  Status WriteAt(int fd, const void* buf, size_t n, int64_t offset, size_t* put) override {
    return Transfer(n, put, [&](size_t done) {
      return ::pwrite(fd, static_cast<const char*>(buf) + done, n - done,
                      offset + static_cast<int64_t>(done));
    });
  }
  Status Seek(int fd, int64_t offset, int whence, int64_t* pos) override {
    const off_t r = ::lseek(fd, offset, whence);
    *pos = r < 0 ? 0 : r;
    return Result(r);
  }
  Status Truncate(int fd, int64_t length) override { return Result(::ftruncate(fd, length)); }
  // Brings the data to the disk along with what is needed to read it back, such as a new file
  // size, but need not write the times.
  Status Sync(int fd) override { return Result(::fdatasync(fd)); }
  void StartWriteback(int fd, int64_t offset, int64_t length) override {
#ifdef SYNC_FILE_RANGE_WRITE
    // Its failure (a file system without it) leaves all to the Sync.
    (void)::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)length;
#endif
  }
  Status FileSize(int fd, int64_t* size) override {
    struct stat st;
    *size = 0;
    if (::fstat(fd, &st) < 0) return HostErrnoStatus(errno);
    *size = st.st_size;
    return Status::Ok();
  }
  // Takes, changes or drops a lock on a byte range without waiting; a length of 0 reaches to the
  // end of the file however far it grows. The lock belongs to the open file description, not the
  // process: closing another descriptor of the same file does not drop it, and two separate opens
  // within one process do conflict.
  Status Lock(int fd, int64_t start, int64_t length, HostLock kind) override {
    struct flock fl {};
    fl.l_type = kind == HostLock::kShared      ? F_RDLCK
                : kind == HostLock::kExclusive ? F_WRLCK
                                               : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    // The F_OFD_ commands refuse a lock whose l_pid is not 0.
    fl.l_pid = 0;
    int r;
    do {
      r = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (r < 0 && errno == EINTR);
    // POSIX lets a conflicting lock show as either EACCES or EAGAIN. Both must come out as kHeld,
    // since LockWithin tries again only on that kind.
    if (r < 0) return HostErrnoStatus(errno == EACCES ? EAGAIN : errno);
    return Status::Ok();
  }
  Status LockWithin(int fd, int64_t start, int64_t length, HostLock kind, int timeout_ms) override {
    // Looked at every 2 ms rather than waited for in the kernel, so that a
    // signal or a holder that never lets go cannot keep the caller waiting
    // past its time.
    constexpr long kStepNs = 2'000'000;
    // Adds up the sleeps asked for, not the time on a clock. With timeout_ms 5 the lock is tried
    // at 0, 2, 4 and 6 ms and then given up; with 0 it is tried once.
    for (long waited_ns = 0;; waited_ns += kStepNs) {
      Status r = Lock(fd, start, length, kind);
      if (r.host_error() != HostError::kHeld ||
          waited_ns >= static_cast<long>(timeout_ms) * 1'000'000)
        return r;
      const struct timespec step = {0, kStepNs};
      ::nanosleep(&step, nullptr);
    }
  }
  bool OpenFileIsAt(int fd, const std::string& path) override {
    struct stat open_st, path_st;
    if (::fstat(fd, &open_st) < 0 || ::stat(path.c_str(), &path_st) < 0) return false;
    // An inode number is unique only within its device, so both must match. The answer is false
    // once the path has been renamed away, replaced or removed, although fd itself still works.
    return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
  }
  Status Stat(const std::string& path, HostStat* out) override {
    struct stat st;
    *out = HostStat{};
    // Follows symbolic links, so a link whose target is gone counts as not found. On failure the
    // caller is left with the cleared HostStat.
    if (::stat(path.c_str(), &st) < 0) return HostErrnoStatus(errno);
    out->exists = true;
    out->is_dir = S_ISDIR(st.st_mode);
    out->is_regular = S_ISREG(st.st_mode);
    out->size = st.st_size;
    out->mtime = st.st_mtime;
    out->writable = ::access(path.c_str(), W_OK) == 0;
    out->device = static_cast<uint64_t>(st.st_dev);
    out->inode = static_cast<uint64_t>(st.st_ino);
    return Status::Ok();
  }
  Status ListDir(const std::string& path, std::vector<HostDirEntry>* out) override {
    return List(path, true, out);
  }
  Status ListNames(const std::string& path, std::vector<HostDirEntry>* out) override {
    return List(path, false, out);
  }
  Status Unlink(const std::string& path) override { return Result(::unlink(path.c_str())); }
  Status Rename(const std::string& from, const std::string& to) override {
    return Result(::rename(from.c_str(), to.c_str()));
  }
  Status MakeDir(const std::string& path) override { return Result(::mkdir(path.c_str(), 0755)); }
  Status FreeSpace(const std::string& path, int64_t* bytes) override {
    struct statvfs sv;
    *bytes = 0;
    // The result uses f_bavail, the blocks an ordinary user may still fill, rather than f_bfree,
    // which includes those kept for root. Both are counted in units of f_frsize.
    if (::statvfs(path.c_str(), &sv) < 0) return HostErrnoStatus(errno);
    *bytes = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    return Status::Ok();
  }
  std::optional<std::string> GetEnv(const std::string& name) override {
    const char* v = std::getenv(name.c_str());
    // A variable that is set but empty gives an empty string, which the caller can tell from one
    // that is not set.
    if (!v) return std::nullopt;
    return std::string(v);
  }
  std::vector<std::string> Environment() override {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
    return out;
  }
  std::string WorkingDirectory() override {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return "/";
    return buf;
  }
  bool MemoryUse(int64_t* resident, int64_t* available) override {
    long long pages_total = 0, pages_resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return false;
    // The first two numbers are the total and the resident size, both in pages, hence the page
    // size below.
    int n = std::fscanf(f, "%lld %lld", &pages_total, &pages_resident);
    std::fclose(f);
    if (n != 2) return false;
    *resident = pages_resident * ::sysconf(_SC_PAGESIZE);
    *available = 0;
    // Failing to learn the available memory does not fail the call: it stays 0 and the result is
    // still true. Callers must check for 0, as CheckResources does.
    if (FILE* m = std::fopen("/proc/meminfo", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, m)) {
        long long kb;
        // The literal text must match from the start of the line, so other lines convert nothing
        // and are passed over.
        if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) {
          *available = kb * 1024;
          break;
        }
      }
      std::fclose(m);
    }
    return true;
  }
  // The entries of a directory; with details, each one looked up once for
  // its type, size and time.
  static Status List(const std::string& path, bool details, std::vector<HostDirEntry>* out) {
    out->clear();
    DIR* d = ::opendir(path.c_str());
    if (!d) return HostErrnoStatus(errno);
    const int dir_fd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      HostDirEntry entry;
      entry.name = name;
      struct stat st;
      // Looks the bare name up relative to the open directory, so no path has to be joined. Links
      // are followed. An entry that cannot be looked up, such as a dangling link or a file just
      // removed, is still listed, with the default details.
      if (details && ::fstatat(dir_fd, e->d_name, &st, 0) == 0) {
        entry.is_dir = S_ISDIR(st.st_mode);
        entry.is_regular = S_ISREG(st.st_mode);
        entry.size = st.st_size;
        entry.mtime = st.st_mtime;
      }
      out->push_back(std::move(entry));
    }
    ::closedir(d);
    return Status::Ok();
  }
  int CpuCount() override {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the CPUs this process may run on, which can be fewer than the machine has. The call
    // fails where the kernel's mask is larger than cpu_set_t; the count of online CPUs then stands
    // in.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
      int n = CPU_COUNT(&set);
      if (n > 0) return n;
    }
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
  }
  Status StartCommand(const std::string& command, int* fd) override {
    *fd = -1;
    // A command that ends before reading all its input must give the writer
    // EPIPE, not end the program with SIGPIPE.
    struct sigaction old_action {};
    // Only the default action is replaced; a handler the program has installed stays. The change
    // holds for the whole process and is not undone afterwards.
    if (::sigaction(SIGPIPE, nullptr, &old_action) == 0 && old_action.sa_handler == SIG_DFL) {
      ::signal(SIGPIPE, SIG_IGN);
    }
    int fds[2];
    // The write end must not leak into another command: while any copy of it is open, this command
    // never sees the end of its input. The copy made on descriptor 0 below does not inherit the
    // close-on-exec flag, so it survives the exec.
    if (::pipe2(fds, O_CLOEXEC) < 0) return HostErrnoStatus(errno);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Runs after descriptor 1 has been opened on /dev/null, so errors are discarded along with the
    // output. The actions are carried out in the order they were added.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec. Without this the command would inherit the
    // SIG_IGN set above, and its own pipelines would not end on a closed pipe.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A process group of its own, so that StopCommand reaches whatever the
    // shell started as well.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself and need not set errno, so r is what gets
    // translated below.
    int r =
        ::posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[0]);
    if (r != 0) {
      ::close(fds[1]);
      return HostErrnoStatus(r);
    }
    // The write end of the pipe doubles as the handle by which the other command calls find the
    // process. The parent's copy of the read end is already closed, so that a write fails with
    // EPIPE once the command is gone.
    children_[fds[1]] = Child{pid, true};
    *fd = fds[1];
    return Status::Ok();
  }
  Status FinishCommand(int fd, int* exit_status) override {
    *exit_status = 0;
    auto it = children_.find(fd);
    if (it == children_.end()) return HostErrnoStatus(EBADF);
    const pid_t pid = it->second.pid;
    // The input must be closed before the wait: a command that reads to the end of its input would
    // otherwise never finish, and the wait below has no time limit.
    if (!it->second.fd_closed) ::close(fd);
    children_.erase(it);
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return HostErrnoStatus(errno);
    *exit_status = ExitStatus(status);
    return Status::Ok();
  }
  Status WriteCommand(int fd, const void* buf, size_t n, int timeout_ms, size_t* put) override {
    *put = 0;
    auto it = children_.find(fd);
    // Once WaitCommand has ended the input, the descriptor leads to /dev/null. Without this check
    // writes would seem to succeed.
    if (it == children_.end() || !it->second.input_open) return HostErrnoStatus(EBADF);
    // Keeps a put of 0 with Ok for a single meaning, that nothing could be written in time,
    // whenever n is positive.
    if (n == 0) return Status::Ok();
    // The input does not block from here on: a write takes what the pipe
    // has room for, and the wait for room is the poll below.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    for (;;) {
      ssize_t w = ::write(fd, buf, n);
      if (w >= 0) {
        *put = static_cast<size_t>(w);
        return Status::Ok();
      }
      if (errno != EAGAIN && errno != EINTR) return HostErrnoStatus(errno);
      struct pollfd p = {fd, POLLOUT, 0};
      int r = ::poll(&p, 1, timeout_ms);
      // A signal, or no room in time: the caller looks around and asks again.
      if (r <= 0) return Status::Ok();
      // An error or hang-up without room to write means that the reading end is closed. When
      // POLLOUT is set as well, the next write brings out the error.
      if ((p.revents & (POLLERR | POLLHUP)) != 0 && (p.revents & POLLOUT) == 0)
        return HostErrnoStatus(EPIPE);
      timeout_ms = 0;  // room has come; the next write takes it
    }
  }
  // Ends the input on the first call, then looks for the exit. EAGAIN, which callers see as kHeld,
  // means that the command still runs; its entry is kept, so the call can be repeated. Any other
  // outcome removes the entry and frees the descriptor.
  Status WaitCommand(int fd, int timeout_ms, int* exit_status) override {
    *exit_status = 0;
    auto it = children_.find(fd);
    if (it == children_.end()) return HostErrnoStatus(EBADF);
    CloseInput(fd, &it->second);
    const pid_t pid = it->second.pid;
    // Whether it has ended, in steps short enough for a prompt answer.
    for (int waited = 0;; waited += kWaitStepMs) {
      int status = 0;
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r < 0 && errno == EINTR) return HostErrnoStatus(EAGAIN);
      if (r == pid || r < 0) {
        // Saved first, because the close below may overwrite errno.
        const int err = errno;
        // After fd_closed the number may already belong to another file, which a second close
        // would hit.
        if (!it->second.fd_closed) ::close(fd);
        children_.erase(it);
        if (r < 0) return HostErrnoStatus(err);
        *exit_status = ExitStatus(status);
        return Status::Ok();
      }
      if (waited >= timeout_ms) return HostErrnoStatus(EAGAIN);
      ::usleep(kWaitStepMs * 1000);
    }
  }
  void StopCommand(int fd) override {
    auto it = children_.find(fd);
    if (it == children_.end()) return;
    CloseInput(fd, &it->second);
    const pid_t pid = it->second.pid;
    if (!it->second.fd_closed) ::close(fd);
    children_.erase(it);
    // Asked to end first; what is still there after a short while is
    // killed. The shell is not reaped before its group has had the kill,
    // so that the group's number cannot have gone to another in between.
    ::kill(-pid, SIGTERM);
    siginfo_t info{};
    for (int waited = 0; waited < kStopGraceMs; waited += kWaitStepMs) {
      // waitid also returns 0 when nothing has ended yet. Only a si_pid that was cleared
      // beforehand and now holds the pid shows that the shell has exited.
      info.si_pid = 0;
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid)
        break;
      ::usleep(kWaitStepMs * 1000);
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    // Collects the shell so that it does not stay behind as a zombie; its exit status is dropped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  std::string ExecutablePath() override {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so one byte of the buffer is held back for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    return buf;
  }

 private:
  struct Child {
    pid_t pid;
    bool input_open;         // false once its input is closed (the number stays reserved)
    bool fd_closed = false;  // the number itself was given back
  };
  static constexpr int kWaitStepMs = 10;
  static constexpr int kStopGraceMs = 500;

  // Follows the shell's convention: exit code 3 gives 3, and death by signal 9 gives 137.
  static int ExitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  // Ends the command's input: /dev/null takes the descriptor's place, so
  // the command sees the end of its input while the number stays ours
  // until the command is done with (no later open can be given it).
  static void CloseInput(int fd, Child* child) {
    if (!child->input_open) return;
    child->input_open = false;
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // dup3 closes the pipe end and puts /dev/null in its place in one step, so the number is free
    // at no moment. Close-on-exec has to be asked for again, as a duplicate does not inherit it.
    if (null_fd >= 0 && ::dup3(null_fd, fd, O_CLOEXEC) >= 0) {
      ::close(null_fd);
      return;
    }
    if (null_fd >= 0) ::close(null_fd);
    ::close(fd);  // the end of input matters more than keeping the number
    child->fd_closed = true;
  }

  std::map<int, Child> children_;  // write end of a command's input -> its process
};

}  // namespace

// Sorts errno values into the kinds that callers branch on, and keeps the number and the system's
// text for messages. A value not listed stays kOther.
Status HostErrnoStatus(int err) {
  HostError kind = HostError::kOther;
  switch (err) {
    case ENOENT:
      kind = HostError::kNotFound;
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      kind = HostError::kPathNotFound;
      break;
    case EMFILE:
    case ENFILE:
      kind = HostError::kTooManyOpen;
      break;
    case EACCES:
    case EPERM:
      kind = HostError::kAccessDenied;
      break;
    case EISDIR:
      kind = HostError::kIsDirectory;
      break;
    case EBADF:
      kind = HostError::kBadHandle;
      break;
    case ENOMEM:
      kind = HostError::kNoMemory;
      break;
    case EROFS:
      kind = HostError::kReadOnlyDisk;
      break;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      kind = HostError::kNotReady;
      break;
    case ENOSPC:
    case EDQUOT:
      kind = HostError::kNoSpace;
      break;
    case EIO:
    case EFBIG:
      kind = HostError::kIo;
      break;
    case EPIPE:
      kind = HostError::kBrokenPipe;
      break;
    case EBUSY:
    case ETXTBSY:
      kind = HostError::kBusy;
      break;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, as on Linux, a second label would not compile.
    case EWOULDBLOCK:
#endif
      kind = HostError::kHeld;
      break;
    case EDEADLK:
    case ENOLCK:
      kind = HostError::kNoLock;
      break;
    case EEXIST:
      kind = HostError::kExists;
      break;
    case ENOSYS:
      kind = HostError::kUnsupported;
      break;
    default:
      break;
  }
  return Status::Host(kind, std::strerror(err), err);
}

// Builds a refusal that no system call gave, by choosing one errno value that HostErrnoStatus maps
// back to the same kind. A kind without a case here, such as kAccessDenied, comes out as EIO and
// so as kIo.
Status HostRefusal(HostError kind) {
  switch (kind) {
    case HostError::kNotFound:
      return HostErrnoStatus(ENOENT);
    case HostError::kExists:
      return HostErrnoStatus(EEXIST);
    case HostError::kPathNotFound:
      return HostErrnoStatus(ENOTDIR);
    case HostError::kNoSpace:
      return HostErrnoStatus(ENOSPC);
    case HostError::kHeld:
      return HostErrnoStatus(EAGAIN);
    case HostError::kBadHandle:
      return HostErrnoStatus(EBADF);
    case HostError::kBrokenPipe:
      return HostErrnoStatus(EPIPE);
    case HostError::kUnsupported:
      return HostErrnoStatus(ENOSYS);
    case HostError::kShort:
      return HostShortTransfer();
    default:
      return HostErrnoStatus(EIO);
  }
}

// Goes on after a short write, which brings out the error the short count hid. If 60 of 100 bytes
// fit on a full disk, the first call gives Ok with 60, and the second, for 40 bytes at offset +
// 60, returns the system's refusal.
Status WriteAllAt(Host& host, int fd, const void* buf, size_t n, int64_t offset) {
  size_t done = 0;
  while (done < n) {
    size_t put = 0;
    Status s = host.WriteAt(fd, static_cast<const char*>(buf) + done, n - done,
                            offset + static_cast<int64_t>(done), &put);
    if (!s.ok()) return s;
    // No progress and no error is taken as a full disk; without this the loop would not end.
    if (put == 0) return HostRefusal(HostError::kNoSpace);
    done += put;
  }
  return Status::Ok();
}

// Reaching the end of the file before n bytes is a failure here, though ReadAt reports it as Ok.
// An error from the host itself takes precedence over the short count.
Status ReadExactAt(Host& host, int fd, void* buf, size_t n, int64_t offset) {
  size_t got = 0;
  Status s = host.ReadAt(fd, buf, n, offset, &got);
  if (s.ok() && got != n) return HostShortTransfer();
  return s;
}

// Makes one request and reports a short count as a short transfer, without asking again for the
// cause as WriteAllAt does.
Status WriteExactAt(Host& host, int fd, const void* buf, size_t n, int64_t offset) {
  size_t put = 0;
  Status s = host.WriteAt(fd, buf, n, offset, &put);
  if (s.ok() && put != n) return HostShortTransfer();
  return s;
}

// Built on the first call and shared from then on, so a command started through one caller's
// pointer can be finished through another's. Callers must not delete it.
Host* RealHost() {
  static PosixHost host;
  return &host;
}

}  // namespace twin
