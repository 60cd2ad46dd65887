/*
 * Wires up the child's three standard streams, spawns it, then drives everything from one poll
 * loop. run_program picks descriptors for each stream kind, start_child copies them onto 0, 1 and
 * 2, and this process then drops its own copies so that the pipes can reach their end. The loop
 * feeds input while draining both outputs, so neither side can block the other for good. The child
 * is reaped after the loop, and files used as streams are read back after that, when their
 * contents and offset are settled.
 */
#include "run_program.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno, so it must be called before anything else can change it.
[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Close-on-exec keeps both ends out of the child but for the copies start_child makes. A child
// that inherited the write end of its own input would never see that input end.
void make_pipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        fail("pipe2");
}

// pread starts at byte 0 wherever the child left the offset, and does not move it.
std::string file_contents(int fd)
{
    std::string text;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0)
            fail("pread");
        if (n == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

int input_file(const std::string& input)
{
    // An array, not a literal pointer: mkostemp writes the chosen name over the X's.
    char name[] = "/tmp/run_program.XXXXXX";
    int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0)
        fail("mkostemp");
    // The file lives on without a name until its last descriptor closes, so no path through the
    // test leaves it behind.
    unlink(name);
    for (std::size_t done = 0; done < input.size();) {
        ssize_t n = write(fd, input.data() + done, input.size() - done);
        if (n < 0)
            fail("write");
        done += static_cast<std::size_t>(n);
    }
    // The writes moved the offset to the end, where the child would read nothing.
    if (lseek(fd, 0, SEEK_SET) != 0)
        fail("lseek");
    return fd;
}

// posix_spawn rather than fork and exec: qemu-i386 hangs in a child made
// by glibc's fork, and spawning is all a test needs.
pid_t start_child(char* const* argv, const run_options& o, int in_fd, int out_fd, int err_fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0 || posix_spawnattr_init(&attributes) != 0)
        fail("posix_spawn setup");
    // dup2 clears close-on-exec on the copy, so 0, 1 and 2 survive the exec while the originals do
    // not.
    if (o.in == stdin_kind::closed)
        posix_spawn_file_actions_addclose(&actions, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    if (o.out == stdout_kind::closed)
        posix_spawn_file_actions_addclose(&actions, 1);
    else
        posix_spawn_file_actions_adddup2(&actions, o.out == stdout_kind::same_as_input ? in_fd : out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    // The test ignores SIGPIPE; the program must get it as a user's would.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the set of signals above is ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // Under a stack limit the dynamic loader needs about 12 KiB beside
    // the environment's strings, which it finds on the stack too: a
    // child run under limits gets none, so that the limit it starts
    // under does not depend on where the suite runs; none but where a
    // coverage build's profiles go.
    std::string profile_file = "LLVM_PROFILE_FILE=";
    // One entry at most and the terminator; with both null the child gets an empty environment.
    char* limited_environment[] = {nullptr, nullptr};
    if (const char* profiles = std::getenv("LLVM_PROFILE_FILE"); profiles != nullptr) {
        profile_file += profiles;
        limited_environment[0] = profile_file.data();
    }
    const bool limited = o.address_space != 0 || o.stack != 0;
    pid_t pid;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv,
                                   limited ? limited_environment : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns its error rather than setting errno, which is where fail looks.
    if (error != 0) {
        errno = error;
        fail("posix_spawnp");
    }
    return pid;
}

}  // namespace

run_result run_program(const std::string& path, const std::string& input,
                       const run_options& o, const std::vector<std::string>& args)
{
    // Limits are set by util-linux's prlimit, which then runs the
    // program; under a cross build the program runs in the emulator
    // EMULATOR names.
    std::vector<std::string> words;
    // A stack of 65536 alone gives "prlimit --stack=65536 -- program". The "--" ends prlimit's own
    // options, so those of the program pass through untouched.
    if (o.address_space != 0 || o.stack != 0 || o.file_size != 0) {
        words.emplace_back("prlimit");
        if (o.address_space != 0)
            words.push_back("--as=" + std::to_string(o.address_space));
        if (o.stack != 0)
            words.push_back("--stack=" + std::to_string(o.stack));
        if (o.file_size != 0)
            words.push_back("--fsize=" + std::to_string(o.file_size));
        words.emplace_back("--");
    }
    const std::string_view emulator = EMULATOR;
    // Splits at single spaces: "a -b" gives "a" from 0 to 1, then from is 2, no space is left, and
    // min turns npos into the size, 4, for "-b". An empty string adds no words.
    for (std::size_t from = 0, to; from < emulator.size(); from = to + 1) {
        to = std::min(emulator.find(' ', from), emulator.size());
        words.emplace_back(emulator.substr(from, to - from));
    }
    std::vector<char*> argv;
    // Pointers are taken once words is complete: another push_back could move the strings and
    // leave argv dangling.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // A child that stops reading must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    // Index 0 is the end read from, 1 the end written to, as pipe2 gives them; -1 marks a stream
    // that has no such end, and the loop below skips it.
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2];
    int in_fd = -1, out_fd = -1;
    switch (o.in) {
    case stdin_kind::pipe:
        make_pipe(in_pipe);
        in_fd = in_pipe[0];
        break;
    case stdin_kind::file:
        in_fd = input_file(input);
        break;
    case stdin_kind::directory:
        in_fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        break;
    case stdin_kind::closed:
        break;
    case stdin_kind::terminal: {
        // The master takes the place of the pipe's write end, so the loop types into it as it
        // would write to a pipe.
        if (openpty(&in_pipe[1], &in_fd, nullptr, nullptr, nullptr) != 0)
            fail("openpty");
        fcntl(in_pipe[1], F_SETFD, FD_CLOEXEC);
        fcntl(in_fd, F_SETFD, FD_CLOEXEC);
        termios mode;
        if (tcgetattr(in_fd, &mode) != 0)
            fail("tcgetattr");
        mode.c_lflag |= ICANON;
        // Echo would send the input back to the master, which nothing here reads.
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        if (tcsetattr(in_fd, TCSANOW, &mode) != 0)
            fail("tcsetattr");
        break;
    }
    }
    switch (o.out) {
    case stdout_kind::pipe:
        make_pipe(out_pipe);
        out_fd = out_pipe[1];
        break;
    case stdout_kind::dev_full:
        out_fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
    case stdout_kind::closed:
        break;
    case stdout_kind::seqpacket:
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, out_pipe) != 0)
            fail("socketpair");
        out_fd = out_pipe[1];
        break;
    case stdout_kind::file:
        out_fd = input_file("");
        break;
    case stdout_kind::same_as_input:
        break;
    }
    make_pipe(err_pipe);
    if (o.stderr_full) {
        // Non-blocking, so that the write into the full pipe fails with EAGAIN instead of hanging
        // here. The flag belongs to the open file description, so the child's standard error has
        // it too.
        fcntl(err_pipe[1], F_SETFL, fcntl(err_pipe[1], F_GETFL) | O_NONBLOCK);
        const std::string filler(4096, '.');
        while (write(err_pipe[1], filler.data(), filler.size()) > 0) {
        }
        if (errno != EAGAIN)
            fail("filling standard error");
    }
    if (o.nonblocking)
        for (int fd : {in_fd, out_fd})
            if (fd >= 0)
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    const pid_t pid = start_child(argv.data(), o, in_fd, out_fd, err_pipe[1]);
    if (o.nonblocking || o.stderr_full)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // A file stays open here, to tell where the child left its offset.
    if (in_fd >= 0 && o.in != stdin_kind::file)
        close(in_fd);
    // Keeps the descriptor of an output file for reading back; -1 for the other kinds, whose copy
    // must be closed here or the read end would never report the end.
    const int out_file = o.out == stdout_kind::file ? out_fd : -1;
    if (out_fd >= 0 && out_file < 0)
        close(out_fd);
    close(err_pipe[1]);

    int writer = in_pipe[1];
    // A blocking write of a long input could wait on a child that is itself waiting for its output
    // to be read.
    if (writer >= 0)
        fcntl(writer, F_SETFL, O_NONBLOCK);

    // The endless pattern goes out in large pieces; a few bytes a call
    // would make the child wait on this loop rather than on its own work.
    std::string endless;
    // Whole copies, so the pattern joins up when the buffer is sent again: 3 bytes grow to 65538,
    // not 65536.
    while (!o.endless.empty() && endless.size() < 65536)
        endless += o.endless;
    const std::string* pending = input.empty() ? &endless : &input;
    std::size_t written = 0;
    // Closing a terminal's master would hang up the line, not end the input.
    const bool keep_open = o.keep_stdin_open || o.in == stdin_kind::terminal;
    // With nothing to write the loop would never reach its own close, and the child would wait for
    // input for ever.
    if (writer >= 0 && input.empty() && endless.empty() && !keep_open) {
        close(writer);
        writer = -1;
    }

    run_result result;
    int readers[2] = {out_pipe[0], err_pipe[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_seconds);
    while (readers[0] >= 0 || readers[1] >= 0) {
        pollfd fds[3];
        int count = 0;
        for (int r : readers)
            fds[count++] = {r, POLLIN, 0};
        bool want_write = writer >= 0 && !pending->empty();
        // poll ignores a negative descriptor but keeps its slot, so 0 and 1 are the readers and 2
        // is the writer throughout.
        fds[count++] = {want_write ? writer : -1, POLLOUT, 0};
        int wait_ms = -1;
        if (o.timeout_seconds > 0 && !result.timed_out) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Past the deadline left is negative, which poll takes as no limit; 0 makes it return
            // at once. After the kill wait_ms stays -1, until the pipes close.
            wait_ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        }
        const int ready = poll(fds, count, wait_ms);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            fail("poll");
        }
        if (ready == 0) {  // the deadline: the child's pipes close as it dies
            kill(pid, SIGKILL);
            result.timed_out = true;
            continue;
        }
        if (want_write && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(writer, pending->data() + written,
                              pending->size() - written);
            // The child has closed its input, which is no failure. After EAGAIN written is
            // unchanged, and the same bytes are offered again.
            if (n < 0 && errno == EPIPE) {
                close(writer);
                writer = -1;
            } else if (n > 0) {
                written += static_cast<std::size_t>(n);
                if (written == pending->size()) {
                    // The input is all sent: go on to the endless pattern, starting over each time
                    // it runs out, or close to signal the end, or hold the line open with nothing
                    // pending, which stops the polling for room.
                    written = 0;
                    if (!endless.empty()) {
                        pending = &endless;
                    } else if (!keep_open) {
                        close(writer);
                        writer = -1;
                    } else {
                        static const std::string nothing;
                        pending = &nothing;
                    }
                }
            }
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with nothing left may report POLLHUP without POLLIN; the read of 0
            // bytes that follows is what retires the reader.
            if (readers[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            ssize_t n = read(readers[i], buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
                if (i == 0 && o.out == stdout_kind::seqpacket)
                    result.messages.emplace_back(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(readers[i]);
                readers[i] = -1;
            }
        }
    }
    if (writer >= 0)
        close(writer);

    int wstatus;
    while (waitpid(pid, &wstatus, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");
    if (o.in == stdin_kind::file) {
        // The child's descriptor 0 was a copy of in_fd and shares its offset, so this is where the
        // child stopped.
        result.offset = lseek(in_fd, 0, SEEK_CUR);
        result.file = file_contents(in_fd);
        close(in_fd);
    }
    if (out_file >= 0) {
        result.out = file_contents(out_file);
        close(out_file);
    }
    // What filled standard error came out before anything the child wrote.
    if (o.stderr_full)
        result.err.erase(0, result.err.find_first_not_of('.'));
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.signal = WTERMSIG(wstatus);
    return result;
}
