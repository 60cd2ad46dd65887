#include "pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

#include "flipper.h"
#include "report.h"

namespace flipper {

using namespace smalltools;

namespace {

// Each worker's stack, set here rather than taken from RLIMIT_STACK: the
// scanner's frames and the C library's (and a sanitizer's) per-thread
// data need a few KiB; no array lives on it.  At least the system's
// smallest stack, which is 128 KiB on some architectures.
constexpr std::size_t worker_stack = std::size_t{256} << 10;

// Where the run is.  Only the main thread moves it on; every wait of a
// worker tests it, and stopping wakes them all.
enum class phase { counting, writing, stopping };

// One text on its way to the writer.
struct slot {
    char* room = nullptr;
    const char* text = nullptr;  // where the text lies in room
    std::size_t length = 0;
    std::uint64_t stop = 0;  // just past the count's last number, for text 0
    text_result result = text_result::made;
    int error = 0;
    bool ready = false;
};

// The state the threads share, all of it under lock.
struct shared {
    const layout& file;
    std::mutex lock;
    std::condition_variable work_wake;  // a worker: a range to count, a text to make, a new phase
    std::condition_variable main_wake;  // the main thread: the range or text it waits for is ready
    phase now = phase::counting;

    // Pass 1: range i may be counted once the main thread has combined
    // every range up to i - window; it is held at i % window.
    std::uint64_t window = 0;
    std::uint64_t next_count = 0;
    std::uint64_t count_end;  // no range from here on is counted
    std::uint64_t combined = 0;
    range_count* counts = nullptr;
    bool* counted = nullptr;

    // Pass 2: text j is that of the plan's range j from its end, so that
    // the texts come in the order the main thread writes them; text j
    // is made into slot j % in_flight once text j - in_flight is written.
    const range_plan* plan = nullptr;
    std::uint64_t planned = 0;
    unsigned makers = 0;  // workers that make texts; the rest are done
    std::uint64_t next_text = 0;
    std::uint64_t written = 0;
    std::uint64_t in_flight = 0;
    slot* slots = nullptr;

    explicit shared(const layout& file) : file(file), count_end(file.ranges) {}

    bool range_to_count() const
    {
        return next_count < std::min(count_end, combined + window);
    }
    bool text_to_make() const
    {
        return next_text < planned && next_text < written + in_flight;
    }
};

struct worker {
    shared* state;
    unsigned index;
    mapped<int_source> source;
    void* stack = nullptr;
    std::size_t stack_size = 0;
    pthread_t thread{};
    bool started = false;
};

void* work(void* argument) noexcept
{
    worker& me = *static_cast<worker*>(argument);
    shared& state = *me.state;
    std::unique_lock hold(state.lock);
    for (;;) {
        state.work_wake.wait(hold, [&] {
            switch (state.now) {
            case phase::counting:
                return state.range_to_count();
            case phase::writing:
                return me.index >= state.makers || state.next_text >= state.planned ||
                       state.text_to_make();
            case phase::stopping:
                break;
            }
            return true;
        });
        if (state.now == phase::stopping)
            return nullptr;
        if (state.now == phase::counting) {
            const std::uint64_t i = state.next_count++;
            hold.unlock();
            range_count r;
            count_range(state.file, i, me.source[0], r);
            hold.lock();
            state.counts[i % state.window] = r;
            state.counted[i % state.window] = true;
            if (i == state.combined)
                state.main_wake.notify_one();
            continue;
        }
        if (me.index >= state.makers || state.next_text >= state.planned)
            return nullptr;
        const std::uint64_t j = state.next_text++;
        slot& s = state.slots[j % state.in_flight];
        const range_plan& range = state.plan[state.planned - 1 - j];
        hold.unlock();
        s.result =
            make_text(state.file, range, me.source[0], s.room, s.text, s.length, s.stop, s.error);
        hold.lock();
        s.ready = true;
        if (j == state.written)
            state.main_wake.notify_one();
    }
}

// Reports why a range's numbers could not be read again; returns 1.
int result_failure(std::FILE* err, text_result result, int error)
{
    return result == text_result::changed
               ? report_failure(err, program, input_changed_text)
               : report_failure(err, program, read_error_text, error);
}

// The stack of a worker, in a mapping of its own with a guard page below,
// unmapped when the run ends: the C library keeps the stacks it made for
// threads that have ended, and those would hold memory the stream path
// may need after them.
bool map_stack(worker& k, run_allocations& memory)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const long smallest = sysconf(_SC_THREAD_STACK_MIN);
    std::size_t size = std::max(worker_stack, smallest > 0 ? static_cast<std::size_t>(smallest) : 0);
    size = (size + page - 1) / page * page;
    if (!memory.next())
        return false;
    void* const at = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (at == MAP_FAILED)
        return false;
    k.stack = at;
    k.stack_size = size + page;
    return mprotect(at, page, PROT_NONE) == 0;
}

bool start_worker(worker& k, const file_seams& seams)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    const bool set = pthread_attr_setstack(&attributes, static_cast<char*>(k.stack) + page,
                                           k.stack_size - page) == 0;
    k.started = set && seams.start_thread(&k.thread, &attributes, work, &k) == 0;
    pthread_attr_destroy(&attributes);
    return k.started;
}

// The workers, their threads and their memory.  Stopping wakes and joins
// every thread, and comes before anything they use is released, on every
// way out of the run.
struct crew {
    shared& state;
    mapped<worker> workers;
    unsigned count;  // of workers; each has a stack only if it got one
    bool stopped = false;

    void stop(std::unique_lock<std::mutex>& hold)
    {
        state.now = phase::stopping;
        state.work_wake.notify_all();
        hold.unlock();
        for (unsigned i = 0; i < count; ++i)
            if (workers[i].started)
                pthread_join(workers[i].thread, nullptr);
        hold.lock();
        stopped = true;
    }
    ~crew()
    {
        if (!stopped) {
            std::unique_lock hold(state.lock);
            stop(hold);
        }
        for (unsigned i = 0; i < count; ++i)
            if (workers[i].stack != nullptr)
                munmap(workers[i].stack, workers[i].stack_size);
    }
};

// Room for pass 2's texts, each for the largest planned range, for as
// many workers as it can be had for, up to all of them; how many that is.
unsigned room_for_texts(unsigned running, mapped<mapped<char>>& texts, std::uint64_t largest,
                        run_allocations& memory)
{
    // No more than most_in_range(largest_range) numbers (ranges.h).
    const std::size_t text_bytes = reversed_room(static_cast<std::size_t>(largest));
    const std::size_t wanted = std::size_t{slots_per_worker} * running;
    texts = memory.get<mapped<char>>(wanted);
    if (!texts)
        return 0;
    std::size_t made = 0;
    for (; made < wanted; ++made)
        if (!(texts[made] = memory.get<char>(text_bytes)))
            break;
    return static_cast<unsigned>(made / slots_per_worker);
}

// Each worker's block and stack, in order; how many workers got both.
unsigned equip(crew& c, shared& state, unsigned workers, run_allocations& memory)
{
    unsigned equipped = 0;
    for (; equipped < workers; ++equipped) {
        worker& k = c.workers[equipped];
        k.state = &state;
        k.index = equipped;
        k.source = memory.get<int_source>(1);
        if (!k.source || !map_stack(k, memory))
            break;
    }
    return equipped;
}

// Pass 1 on the main thread: combines the counted ranges in order into
// the plan, waking a worker for each range that may then be counted,
// until the plan ends one way or another; last is the range combined
// last.  No range is counted after.
combined combine_counts(shared& state, std::unique_lock<std::mutex>& hold, plan_builder& builder,
                        range_count& last)
{
    combined how = combined::more;
    for (std::uint64_t i = 0; how == combined::more; ++i) {
        const std::uint64_t at = i % state.window;
        state.main_wake.wait(hold, [&] { return state.counted[at]; });
        last = state.counts[at];
        state.counted[at] = false;
        ++state.combined;
        if (state.range_to_count())
            state.work_wake.notify_one();
        how = add_range(builder, state.file, i, last);
    }
    state.count_end = state.next_count;
    return how;
}

// What a pass 1 that did not plan the count's last number answers, last
// being the range that ended it.
file_outcome pass_one_failure(combined how, const plan_builder& builder, range_count last,
                              std::uint64_t start, std::FILE* err)
{
    if (how == combined::changed)
        return {false, report_failure(err, program, input_changed_text), start};
    if (how == combined::too_few) {
        last.token.at -= start;  // counted from where flipper began to read
        const int status = report_short_input(err, builder.number, builder.have, last.status,
                                              last.error, last.token);
        return {false, status, last.status == scan_status::read_error ? start : builder.stop};
    }
    return to_the_stream_path;  // too_long: no range can be cut there
}

// Where the count's last number ends (find_last_end), read through a
// block of the main thread's own, given back before pass 2's room is had
// so that the run's peak is no higher for it; lacking if the block could
// not be had.
text_result end_of_pass_one(const layout& file, range_plan& last, run_allocations& memory,
                            bool& lacking, int& error)
{
    const auto own = memory.get<int_source>(1);
    lacking = !own;
    return own ? find_last_end(file, last, own[0], error) : text_result::made;
}

// Hands the workers pass 2: the planned ranges' texts, made into
// slots_per_worker slots for each of makers workers.
void start_writing(shared& state, const range_plan* plan, std::uint64_t planned, unsigned makers,
                   const mapped<mapped<char>>& texts, const mapped<slot>& slots)
{
    const std::size_t in_flight = std::size_t{slots_per_worker} * makers;
    for (std::size_t s = 0; s < in_flight; ++s)
        slots[s] = slot{texts[s].get()};
    state.plan = plan;
    state.planned = planned;
    state.makers = makers;
    state.in_flight = in_flight;
    state.slots = slots.get();
    state.now = phase::writing;
    state.work_wake.notify_all();
}

// Pass 2 on the main thread: writes the texts in order as the workers
// make them, waking a worker for each slot written; the offset to leave
// is just past the count's last number, or start after a failed read.
file_outcome write_texts(shared& state, std::unique_lock<std::mutex>& hold, const output& out,
                         std::FILE* err, std::uint64_t start)
{
    std::uint64_t offset = start;
    for (std::uint64_t j = 0; j < state.planned; ++j) {
        slot& s = state.slots[j % state.in_flight];
        state.main_wake.wait(hold, [&] { return s.ready; });
        if (s.result != text_result::made)
            return {false, result_failure(err, s.result, s.error), start};
        if (j == 0)
            offset = s.stop;
        hold.unlock();
        const bool wrote = write_all(out, s.text, s.length);
        const int write_errno = errno;
        hold.lock();
        // The numbers were all read, even if not all could be written.
        if (!wrote)
            return {false, report_failure(err, program, write_error_text, write_errno), offset};
        s.ready = false;
        ++state.written;
        if (state.text_to_make())
            state.work_wake.notify_one();
    }
    return {false, 0, offset};
}

}  // namespace

file_outcome run_pipeline(const layout& file, std::uint64_t start, std::uint64_t number,
                          unsigned workers, const output& out, std::FILE* err,
                          const file_seams& seams, run_allocations& memory)
{
    shared state(file);
    // Everything pass 1 needs, before any thread starts: the plan (a
    // place for every range), the counts in the window, and each
    // worker's block and stack; a worker without them is not started.
    const auto plan = memory.get<range_plan>(static_cast<std::size_t>(file.ranges));
    const std::uint64_t most_window = std::uint64_t{ranges_per_worker} * workers;
    const auto counts = memory.get<range_count>(static_cast<std::size_t>(most_window));
    const auto counted = memory.get<bool>(static_cast<std::size_t>(most_window));
    // Declared before the crew, so that they outlive its threads.
    mapped<mapped<char>> texts;
    mapped<slot> slots;
    crew c{state, memory.get<worker>(workers), workers};
    if (!c.workers)
        c.count = 0;
    if (!plan || !counts || !counted || !c.workers)
        return to_the_stream_path;
    std::fill(counted.get(), counted.get() + most_window, false);
    state.counts = counts.get();
    state.counted = counted.get();
    const unsigned equipped = equip(c, state, workers, memory);

    std::unique_lock hold(state.lock);
    unsigned running = 0;
    while (running < equipped && start_worker(c.workers[running], seams))
        ++running;
    // Only the threads that started count; they wait on the lock until
    // the window is set.
    state.window = std::uint64_t{ranges_per_worker} * running;
    if (running < 2) {
        c.stop(hold);
        return to_the_stream_path;
    }
    plan_builder builder{number, 0, file.first, plan.get(), 0, file.first, 0};
    range_count last;
    if (const combined how = combine_counts(state, hold, builder, last);
        how != combined::all_there) {
        c.stop(hold);
        return pass_one_failure(how, builder, last, start, err);
    }

    // Everything pass 2 needs, before the first byte is written: where
    // the count's last number ends, and room for texts of the largest
    // range, for as many workers as it can be had for.
    hold.unlock();
    int error = 0;
    bool lacking = false;
    const text_result found =
        end_of_pass_one(file, plan[builder.planned - 1], memory, lacking, error);
    if (lacking || found != text_result::made) {
        hold.lock();
        c.stop(hold);
        return lacking ? to_the_stream_path
                       : file_outcome{false, result_failure(err, found, error), start};
    }
    const unsigned makers = room_for_texts(running, texts, builder.largest, memory);
    slots = memory.get<slot>(std::size_t{slots_per_worker} * makers);
    if (seams.between_passes)
        seams.between_passes();
    hold.lock();
    // One worker making texts while the main thread writes them needs a
    // range's room, where the stream path needs room for every number.
    if (makers == 0 || !slots) {
        c.stop(hold);
        return to_the_stream_path;
    }
    start_writing(state, plan.get(), builder.planned, makers, texts, slots);
    const file_outcome written = write_texts(state, hold, out, err, start);
    c.stop(hold);
    return written;
}

}  // namespace flipper
