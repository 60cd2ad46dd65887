#include "file_path.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "flipper.h"
#include "int_scan.h"
#include "pipeline.h"
#include "report.h"

namespace flipper {

using namespace smalltools;

// A file of more than 4 GiB is read whole on a 32-bit machine too.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace {

// Room the C library takes from the heap for each thread it starts, and
// keeps when the thread is joined: glibc's table of the thread's TLS
// blocks, 16 bytes for each of the program's TLS modules and 16 more
// (about 300 bytes with two modules), which the main thread frees into
// a per-thread cache of its own that never goes back to the heap.  Room
// for 32 modules a worker.
inline constexpr std::size_t room_per_thread = 512;
inline constexpr std::size_t thread_room = room_per_thread * most_workers;

unsigned usable_cpus()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// Reads the count from start, then runs the two passes over what follows.
file_outcome run_in_ranges(int fd, std::uint64_t start, std::uint64_t size, unsigned workers,
                           const output& out, std::FILE* err, const file_options& options,
                           const file_seams& seams, run_allocations& memory)
{
    auto count_source = memory.get<int_source>(1);
    if (!count_source)
        return to_the_stream_path;
    source_from_range(count_source[0], fd, start, size, seams.pread_call);
    std::uint64_t number = 0;
    const message problem = count_problem(count_source[0], number);
    const std::uint64_t first = start + consumed(count_source[0]);
    if (problem.length != 0) {
        // A file that ends before the size it had when the run began has
        // changed; after that, or a read error, nothing of it is taken.
        if (range_cut_short(count_source[0]))
            return {false, report_failure(err, program, input_changed_text), start};
        report_failure(err, program, problem.text);
        return {false, 1, count_source[0].error != 0 ? start : first};
    }
    count_source.reset();
    if (number == 0)
        return {false, 0, first};
    const std::uint64_t range_size =
        std::clamp<std::uint64_t>(options.range_size, 1, largest_range);
    const layout file{fd, first, size, range_size, (size - first + range_size - 1) / range_size,
                   seams.pread_call};
    workers = static_cast<unsigned>(std::min<std::uint64_t>(workers, file.ranges));
    if (workers < 2)
        return to_the_stream_path;
    if (seams.before_counting)
        seams.before_counting();
    return run_pipeline(file, start, number, workers, out, err, seams, memory);
}

// A pipe the stream path reads, or either path writes, is asked for at
// least this many bytes.  The default 64 KiB is full before a write of
// 128 KiB (cat's) or of 1 MiB (the output's pieces) is done, and the
// writer waits on the reader for every 64 KiB: 10^7 random numbers from
// cat on 2 CPUs took 1.14 to 1.3 times as long as with this room, and
// out of the file path into cat 1.7 to 1.9 times as long on 2 CPUs and
// 1.8 to 2.3 on 8.  1 MiB was faster there by a few percent, but a
// user's pipes together may take only so much before the system makes
// each new one small, and each of these holds four times the default.
constexpr int pipe_room = 1 << 18;
static_assert(pipe_room <= 1 << 20, "within what any process may ask for by default");

// Never makes the pipe smaller; where the system refuses (a user past
// the pipes' soft limit), the pipe stays as it is, only slower.
void widen_pipe(int fd)
{
    const int room = fcntl(fd, F_GETPIPE_SZ);
    if (room >= 0 && room < pipe_room)
        fcntl(fd, F_SETPIPE_SZ, pipe_room);
}

// Gives back to the file what the stream path read but did not consume;
// after a read error, all of it.
int stream_path_over(int fd, off_t start, const output& out, std::FILE* err,
                     const file_seams& seams)
{
    // From malloc, which fails by returning nothing: an allocation that
    // throws needs memory for the exception too.
    const std::unique_ptr<int_source, decltype(&std::free)> in(
        static_cast<int_source*>(std::malloc(sizeof(int_source))), std::free);
    if (!in)
        return report_failure(err, program, out_of_memory_text);
    source_from_fd(*in, fd);
    in->read_call = seams.read_call;
    int status = stream_path_run(*in, out, err);
    if (start >= 0) {
        const bool left = in->error != 0 ? seams.lseek_call(fd, start, SEEK_SET) >= 0
                                         : give_back_unread(*in, seams.lseek_call);
        if (!left && status == 0)
            status = report_failure(err, program, seek_error_text, errno);
    }
    return status;
}

}  // namespace

int flipper_run(int fd, const output& out, std::FILE* err, const file_options& options,
                const file_seams& seams)
{
    // Every run holds thread_room from the heap while the stream path
    // runs; the file path hands it to the C library for its threads'
    // bookkeeping, which then stays in the same room.  So the stream
    // path finds the heap as it would had no thread been started, and a
    // file succeeds wherever the same bytes through a pipe do.  Where the
    // room cannot be had, the file path is not tried.
    std::unique_ptr<void, decltype(&std::free)> room(std::malloc(thread_room), std::free);
    struct stat about;
    off_t start = -1;
    const bool known = fstat(fd, &about) == 0;
    const bool regular =
        known && S_ISREG(about.st_mode) && (start = seams.lseek_call(fd, 0, SEEK_CUR)) >= 0;
    // Output into the very file would overwrite bytes the second pass has
    // yet to read; the stream path reads all it needs before it writes,
    // and puts it after the whole input where the two share an offset.
    struct stat written;
    const bool out_known = fstat(out.fd, &written) == 0;
    const bool into_itself = regular && out_known && written.st_dev == about.st_dev &&
                             written.st_ino == about.st_ino;
    if (out_known && S_ISFIFO(written.st_mode))
        widen_pipe(out.fd);
    // A file that says it has no bytes (as those under /proc do) may still
    // have some: only reading it to its end tells.
    if (room && regular && !into_itself && about.st_size > start &&
        static_cast<std::uint64_t>(about.st_size - start) >= options.smallest) {
        const unsigned cpus = options.cpus != 0 ? options.cpus : usable_cpus();
        const unsigned workers =
            options.workers != 0 ? options.workers : std::min(cpus, most_workers);
        if (workers >= 2) {
            room.reset();
            run_allocations memory{seams.failing_allocation};
            file_outcome o = run_in_ranges(fd, static_cast<std::uint64_t>(start),
                                           static_cast<std::uint64_t>(about.st_size), workers,
                                           out, err, options, seams, memory);
            if (!o.stream) {
                if (seams.lseek_call(fd, static_cast<off_t>(o.offset), SEEK_SET) < 0 &&
                    o.status == 0)
                    o.status = report_failure(err, program, seek_error_text, errno);
                return o.status;
            }
        }
    }
    if (known && S_ISFIFO(about.st_mode))
        widen_pipe(fd);
    output to = out;
    to.after_input = into_itself && shares_offset(fd, out.fd);
    return stream_path_over(fd, regular ? start : -1, to, err, seams);
}

}  // namespace flipper
