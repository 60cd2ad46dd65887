#include "file_path.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "flipper.h"
#include "int_scan.h"
#include "report.h"

// A file of more than 4 GiB is read whole on a 32-bit machine too.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace {

// On a 15-core machine, 10^7 numbers file to file took as long with 10
// or 12 workers as with 8 (within the noise of a shared machine), and
// longer with 15, with more memory for each: the writer, which copies
// every byte into the page cache alone, is the limit by then.
constexpr unsigned most_workers = 8;
// Ranges counted ahead of the one being combined, and texts made ahead of
// the one being written, for each worker.  Pass 1 keeps a few numbers a
// range; pass 2 a text of about a range's size, so the texts in flight
// bound the memory: slots_per_worker * workers * range_size or so.
constexpr unsigned ranges_per_worker = 4;
constexpr unsigned slots_per_worker = 2;
// Pass 1 scans into this and throws the numbers away.
constexpr std::size_t scratch_numbers = 4096;

unsigned usable_cpus()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// Room for n values that need not be zeroed, kept for the next range.
template <typename T>
struct buffer {
    std::unique_ptr<T[]> data;
    std::size_t size = 0;

    T* room(std::size_t n)
    {
        if (n > size) {
            data.reset();
            data = std::make_unique_for_overwrite<T[]>(n);
            size = n;
        }
        return data.get();
    }
};

// Where the ranges lie.  Range i starts at the first white space at or
// after first + i * range_size, or is empty if there is none before the
// next range's start, and ends where the next range starts.  White space
// separates two tokens wherever it is, so each range scans as the whole
// input would there.  Range 0 starts right after the count.
struct layout {
    int fd;
    std::uint64_t first;  // the first byte after the count
    std::uint64_t size;   // the file's size when the run began
    std::uint64_t range_size;
    std::uint64_t ranges;

    std::uint64_t nominal(std::uint64_t i) const
    {
        return std::min(size, first + i * range_size);
    }
};

// The offset of the first white space in [from, until) of the file; until
// if there is none, or if the file ends or cannot be read before it.
std::uint64_t find_space(int fd, std::uint64_t from, std::uint64_t until, int& error)
{
    char bytes[4096];
    while (from < until) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, until - from));
        const ssize_t n = pread(fd, bytes, want, static_cast<off_t>(from));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            return until;
        }
        const char* const space = std::find_if(bytes, bytes + n, is_c_space);
        if (space != bytes + n)
            return from + static_cast<std::uint64_t>(space - bytes);
        from += static_cast<std::uint64_t>(n);
    }
    return until;
}

// Where the scan of a range that ends at end stops reading: past the cut,
// the white space the next range starts with, so that a failing scan sees
// the byte after its token as the whole input would.
std::uint64_t through_cut(const layout& l, std::uint64_t end)
{
    return end == l.size ? end : end + 1;
}

// What pass 1 learns of one range.
struct range_count {
    std::uint64_t start = 0, end = 0;  // its bytes, [start, end)
    std::uint64_t count = 0;           // its numbers, up to its first failure
    std::uint64_t stop = 0;            // just past what its scan consumed
    scan_status status = scan_status::end;
    int error = 0;
    bool shrunk = false;  // the file ended before the range did
    token_seen token{};   // what its failing scan saw, at an offset in the file
};

// Scans on to the end of the range or the first failure, throwing the
// numbers away; adds how many there were to count, and returns how the
// scan ended.
scan_status count_rest(int_source& source, many_state& many, std::uint64_t& count)
{
    std::int32_t scratch[scratch_numbers];
    scan_status status;
    do {
        std::size_t read = 0;
        status = scan_many(source, scratch, scratch_numbers, read, many);
        count += read;
    } while (status == scan_status::ok);
    return status;
}

void count_range(const layout& l, std::uint64_t i, int_source& source, range_count& r)
{
    r = range_count{};
    const std::uint64_t from = l.nominal(i), to = l.nominal(i + 1);
    int error = 0;
    r.start = i == 0 ? from : find_space(l.fd, from, to, error);
    if (r.start == to)
        r.end = to;  // empty: no white space in it, so its bytes belong to the range before
    else
        r.end = i + 1 == l.ranges ? l.size : find_space(l.fd, to, l.size, error);
    r.stop = r.start;
    if (error != 0) {
        r.status = scan_status::read_error;
        r.error = error;
        return;
    }
    if (r.start == r.end)
        return;
    source_from_range(source, l.fd, r.start, through_cut(l, r.end));
    many_state many;
    r.status = count_rest(source, many, r.count);
    r.error = source.error;
    r.shrunk = r.status == scan_status::end && source.at < source.limit;
    r.stop = r.start + consumed(source);
    r.token = source.token;
    r.token.at += r.start;  // an offset in the file
}

// A range as pass 2 writes it: its bytes, how many of its numbers, and
// what pass 1 found in the whole of it, to tell whether it has changed.
struct range_plan {
    std::uint64_t start, end, count;
    std::uint64_t total;
    scan_status status;
};

enum class fault { none, changed, read_error, out_of_memory };

// One text on its way to the writer.
struct slot {
    buffer<char> text;
    std::size_t length = 0;
    bool ready = false;
    fault result = fault::none;
    int error = 0;
};

// What each worker keeps from range to range.
struct worker_state {
    int_source source;
    buffer<std::int32_t> mass;
};

bool space_at(int fd, std::uint64_t at, int& error)
{
    char byte;
    for (;;) {
        const ssize_t n = pread(fd, &byte, 1, static_cast<off_t>(at));
        if (n == 1)
            return is_c_space(byte);
        if (n < 0 && errno == EINTR)
            continue;
        error = n < 0 ? errno : 0;
        return false;
    }
}

// Reads the plan's numbers anew, reverses them and writes their text into
// s.  The whole range is scanned again, so any difference from what pass
// 1 found there (the count, how it ends, the cuts at white space) says
// that the file has changed since; the text is then not made.  stop is
// set just past the count's last number.
void make_text(const layout& l, const range_plan& p, worker_state& w, slot& s,
               std::uint64_t& stop)
{
    int error = 0;
    if ((p.start != l.first && !space_at(l.fd, p.start, error)) ||
        (p.end != l.size && !space_at(l.fd, p.end, error))) {
        s.result = error != 0 ? fault::read_error : fault::changed;
        s.error = error;
        return;
    }
    // No more than range_size + 2 (pass 1 refuses more), so it fits a size.
    const auto count = static_cast<std::size_t>(p.count);
    std::int32_t* const mass = w.mass.room(count);
    int_source& source = w.source;
    source_from_range(source, l.fd, p.start, through_cut(l, p.end));
    std::size_t read = 0;
    many_state many;
    scan_status status = scan_many(source, mass, count, read, many);
    stop = p.start + consumed(source);
    std::uint64_t total = read;
    if (status == scan_status::ok)
        status = count_rest(source, many, total);
    if (source.error != 0) {
        s.result = fault::read_error;
        s.error = source.error;
        return;
    }
    if (total != p.total || status != p.status ||
        (status == scan_status::end && source.at != source.limit)) {
        s.result = fault::changed;
        return;
    }
    revers(count, mass);
    char* const begin = s.text.room(number_room * count);
    char* at = begin;
    for (std::size_t i = 0; i < count; ++i)
        at = put_number(at, mass[i]);
    s.length = static_cast<std::size_t>(at - begin);
    s.result = fault::none;
}

// The state the threads share, all of it under lock.
struct shared_work {
    const layout& l;
    std::mutex lock;
    std::condition_variable wake;  // any of the state below has changed
    bool over = false;             // every worker is to stop

    // Pass 1: ranges are counted in any order, at most window ahead of
    // the one the main thread combines next.
    std::uint64_t window;
    std::uint64_t next_count = 0;
    std::uint64_t combined = 0;
    std::vector<range_count> counts;  // range i at i % window
    std::vector<char> counted;        // whether counts[i % window] holds range i
    bool counting_over = false;

    // Pass 2: text j is that of the plan's range j from its end, so that
    // the output is in the order the main thread writes it.
    std::vector<range_plan> plan;
    bool writing = false;
    std::uint64_t next_text = 0;
    std::uint64_t written = 0;
    std::vector<slot> slots;  // text j at j % slots.size()
    std::uint64_t last_stop = 0;

    shared_work(const layout& l, unsigned workers)
        : l(l), window(std::uint64_t{ranges_per_worker} * workers), counts(window),
          counted(window, 0), slots(slots_per_worker * workers)
    {
    }
};

void work(shared_work& w, worker_state& state)
{
    std::unique_lock hold(w.lock);
    for (;;) {
        w.wake.wait(hold, [&] {
            return w.counting_over ||
                   w.next_count < std::min(w.l.ranges, w.combined + w.window);
        });
        if (w.counting_over)
            break;
        const std::uint64_t i = w.next_count++;
        hold.unlock();
        range_count r;
        count_range(w.l, i, state.source, r);
        hold.lock();
        w.counts[i % w.window] = r;
        w.counted[i % w.window] = 1;
        w.wake.notify_all();
    }
    w.wake.wait(hold, [&] { return w.writing || w.over; });
    const std::uint64_t in_flight = w.slots.size();
    for (;;) {
        w.wake.wait(hold, [&] {
            return w.over || w.next_text >= w.plan.size() || w.next_text < w.written + in_flight;
        });
        if (w.over || w.next_text >= w.plan.size())
            return;
        const std::uint64_t j = w.next_text++;
        slot& s = w.slots[j % in_flight];
        const range_plan& p = w.plan[w.plan.size() - 1 - j];
        hold.unlock();
        std::uint64_t stop = 0;
        try {
            make_text(w.l, p, state, s, stop);
        } catch (const std::bad_alloc&) {
            s.result = fault::out_of_memory;
        }
        hold.lock();
        if (j == 0)
            w.last_stop = stop;
        s.ready = true;
        w.wake.notify_all();
    }
}

// How pass 1 ended.
struct count_outcome {
    enum { all_there, too_few, changed, too_dense } kind = all_there;
    std::uint64_t read = 0;  // numbers before the failure, for too_few
    scan_status status = scan_status::end;
    int error = 0;
    token_seen token{};
    std::uint64_t stop = 0;  // just past what was consumed, for too_few
};

// Combines the ranges' counts in order, building the plan, until the
// count's last number is found or a failure comes before it.
count_outcome combine_counts(shared_work& w, std::unique_lock<std::mutex>& hold,
                             std::uint64_t number)
{
    // Where white space separates the numbers, a range holds at most one
    // for every two of its range_size bytes, and one more that ends past
    // them.  Twice that means a long run of numbers with no white space
    // between them ("1-2-3..."), which is never cut, so the text of its
    // range would grow with the file: the stream path takes such input.
    const std::uint64_t most_in_range = w.l.range_size + 2;
    count_outcome o;
    o.stop = w.l.first;
    std::uint64_t have = 0;
    for (;;) {
        if (w.combined == w.l.ranges) {
            o.kind = count_outcome::too_few;
            o.read = have;
            return o;
        }
        const std::uint64_t at = w.combined % w.window;
        w.wake.wait(hold, [&] { return w.counted[at] != 0; });
        const range_count r = w.counts[at];
        w.counted[at] = 0;
        ++w.combined;
        w.wake.notify_all();
        o.stop = r.stop;
        const std::uint64_t take = std::min(r.count, number - have);
        if (take > most_in_range) {
            o.kind = count_outcome::too_dense;
            return o;
        }
        if (take != 0)
            w.plan.push_back({r.start, r.end, take, r.count, r.status});
        have += take;
        if (have == number)
            return o;
        if (r.shrunk) {
            o.kind = count_outcome::changed;
            return o;
        }
        if (r.status != scan_status::end) {
            o.kind = count_outcome::too_few;
            o.read = have;
            o.status = r.status;
            o.error = r.error;
            o.token = r.token;
            return o;
        }
    }
}

const char changed_message[] = "the input changed while it was read";

// The two passes over the bytes [start, size) of the file, with workers
// threads; false if the stream path is to take the input instead (too
// few ranges to share, no thread could be started, or numbers that cannot
// be cut), when nothing has been written nor the offset moved; else true
// with the exit status.
bool run_in_ranges(int fd, std::uint64_t start, std::uint64_t size, unsigned workers,
                   const output& out, std::FILE* err, const file_options& options, int& status)
{
    auto count_source = std::make_unique<int_source>();
    source_from_range(*count_source, fd, start, size);
    std::uint64_t number = 0;
    if (!read_count(*count_source, err, number)) {
        lseek(fd, static_cast<off_t>(start + consumed(*count_source)), SEEK_SET);
        status = 1;
        return true;
    }
    const std::uint64_t first = start + consumed(*count_source);
    count_source.reset();
    if (number == 0) {
        lseek(fd, static_cast<off_t>(first), SEEK_SET);
        status = 0;
        return true;
    }
    const std::uint64_t range_size = std::max<std::size_t>(options.range_size, 1);
    const layout l{fd, first, size, range_size, (size - first + range_size - 1) / range_size};
    workers = static_cast<unsigned>(std::min<std::uint64_t>(workers, l.ranges));
    if (workers < 2)
        return false;
    if (options.before_counting)
        options.before_counting();

    shared_work w(l, workers);
    std::vector<std::unique_ptr<worker_state>> states;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) {
        try {
            states.push_back(std::make_unique<worker_state>());
            threads.emplace_back(work, std::ref(w), std::ref(*states.back()));
        } catch (const std::exception&) {  // no memory or no thread: fewer workers
            break;
        }
    }
    if (threads.empty())
        return false;

    std::unique_lock hold(w.lock);
    const auto finish = [&] {
        w.over = true;
        w.wake.notify_all();
        hold.unlock();
        for (std::thread& t : threads)
            t.join();
    };
    count_outcome counted;
    try {
        counted = combine_counts(w, hold, number);
    } catch (const std::bad_alloc&) {
        finish();
        status = report_failure(err, program, "out of memory");
        return true;
    }
    w.counting_over = true;
    w.wake.notify_all();
    switch (counted.kind) {
    case count_outcome::all_there:
        break;
    case count_outcome::too_few:
        finish();
        lseek(fd, static_cast<off_t>(counted.stop), SEEK_SET);
        counted.token.at -= start;  // counted from where flipper began to read
        status = report_short_input(err, number, counted.read, counted.status, counted.error,
                                    counted.token);
        return true;
    case count_outcome::changed:
        finish();
        status = report_failure(err, program, changed_message);
        return true;
    case count_outcome::too_dense:
        finish();
        return false;
    }

    if (options.between_passes) {
        hold.unlock();
        options.between_passes();
        hold.lock();
    }
    w.writing = true;
    w.wake.notify_all();
    const std::uint64_t in_flight = w.slots.size();
    status = 0;
    bool write_failed = false;
    for (std::uint64_t j = 0; j < w.plan.size(); ++j) {
        slot& s = w.slots[j % in_flight];
        w.wake.wait(hold, [&] { return s.ready; });
        if (s.result != fault::none) {
            status = s.result == fault::changed     ? report_failure(err, program, changed_message)
                     : s.result == fault::read_error ? report_failure(err, program, "read error", s.error)
                                                     : report_failure(err, program, "out of memory");
            break;
        }
        hold.unlock();
        const bool wrote = write_all(out, s.text.data.get(), s.length);
        const int write_errno = errno;
        hold.lock();
        if (!wrote) {
            status = report_failure(err, program, "write error", write_errno);
            write_failed = true;
            break;
        }
        s.ready = false;
        ++w.written;
        w.wake.notify_all();
    }
    // The numbers were all read, even if not all could be written.
    const std::uint64_t stop = w.last_stop;
    finish();
    if (status == 0 || write_failed)
        lseek(fd, static_cast<off_t>(stop), SEEK_SET);
    return true;
}

// Gives back to the file what the stream path read but did not consume.
int run_stream(int fd, bool seekable, const output& out, std::FILE* err)
{
    const std::unique_ptr<int_source> in(new (std::nothrow) int_source);
    if (!in)
        return report_failure(err, program, "out of memory");
    source_from_fd(*in, fd);
    const int status = flipper_run(*in, out, err);
    if (seekable && in->end != in->next)
        lseek(fd, -static_cast<off_t>(in->end - in->next), SEEK_CUR);
    return status;
}

}  // namespace

int flipper_run_descriptor(int fd, const output& out, std::FILE* err,
                           const file_options& options)
{
    struct stat about;
    off_t start = -1;
    const bool regular = fstat(fd, &about) == 0 && S_ISREG(about.st_mode) &&
                         (start = lseek(fd, 0, SEEK_CUR)) >= 0;
    // A file that says it has no bytes (as those under /proc do) may still
    // have some: only reading it to its end tells.
    if (regular && about.st_size > start &&
        static_cast<std::uint64_t>(about.st_size - start) >= options.smallest) {
        const unsigned workers =
            options.workers != 0 ? options.workers : std::min(usable_cpus(), most_workers);
        int status = 0;
        try {
            if (workers >= 2 && run_in_ranges(fd, static_cast<std::uint64_t>(start),
                                              static_cast<std::uint64_t>(about.st_size),
                                              workers, out, err, options, status))
                return status;
        } catch (const std::bad_alloc&) {  // before any thread started
            return report_failure(err, program, "out of memory");
        }
    }
    return run_stream(fd, regular, out, err);
}
