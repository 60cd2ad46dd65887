// The least that the file path's reading and writing can cost: the same
// system calls on the same threads, with no scanning and no formatting.
// As many workers as flipper would start read every range of standard
// input (a regular file) with pread, a block at a time; then they read
// the ranges again, from the last back, each into a slot, while the main
// thread writes the slots in order.  What flipper takes beyond this is
// its scans' and its threads' own.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_path.h"
#include "input_block.h"
#include "pipeline.h"

namespace {

constexpr std::size_t block = smalltools::int_source::block_size;
const std::uint64_t range_size = flipper::file_options{}.range_size;

// Reads [from, to) of standard input into bytes, a block at a time;
// bytes must hold a block, or, with whole, the range.  How many were read.
std::size_t read_range(std::uint64_t from, std::uint64_t to, char* bytes, bool whole)
{
    std::size_t got = 0;
    for (std::uint64_t at = from; at < to; at += block) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block, to - at));
        const ssize_t n = pread(0, whole ? bytes + got : bytes, want, static_cast<off_t>(at));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace

int main()
{
    struct stat about;
    if (fstat(0, &about) != 0 || !S_ISREG(about.st_mode))
        return 1;
    const auto size = static_cast<std::uint64_t>(about.st_size);
    const std::uint64_t ranges = (size + range_size - 1) / range_size;
    cpu_set_t set;
    const unsigned cpus =
        sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
    const unsigned workers = std::max(1u, std::min(cpus, flipper::most_workers));

    std::mutex lock;
    std::condition_variable work_wake, main_wake;
    std::uint64_t next = 0, counted = 0, made = 0, written = 0;
    const std::size_t slots = std::size_t{flipper::slots_per_worker} * workers;
    std::vector<std::vector<char>> room(slots, std::vector<char>(range_size));
    std::vector<std::size_t> length(slots);
    std::vector<bool> ready(slots);

    auto work = [&] {
        std::vector<char> bytes(block);
        std::unique_lock hold(lock);
        while (next < ranges) {
            const std::uint64_t i = next++;
            hold.unlock();
            read_range(i * range_size, std::min(size, (i + 1) * range_size), bytes.data(), false);
            hold.lock();
            if (++counted == ranges)
                main_wake.notify_one();
        }
        for (;;) {
            work_wake.wait(hold, [&] {
                return counted == ranges && (made == ranges || made < written + slots);
            });
            if (made == ranges)
                return;
            const std::uint64_t j = made++, i = ranges - 1 - j;
            hold.unlock();
            const std::size_t got = read_range(i * range_size, std::min(size, (i + 1) * range_size),
                                               room[j % slots].data(), true);
            hold.lock();
            length[j % slots] = got;
            ready[j % slots] = true;
            if (j == written)
                main_wake.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < workers; ++k)
        threads.emplace_back(work);
    int status = 0;
    std::unique_lock hold(lock);
    // The second pass starts once every range has been read once.
    main_wake.wait(hold, [&] { return counted == ranges; });
    work_wake.notify_all();
    for (std::uint64_t j = 0; j < ranges; ++j) {
        const std::size_t s = j % slots;
        main_wake.wait(hold, [&] { return ready[s]; });
        hold.unlock();
        for (std::size_t at = 0; at < length[s];) {
            const ssize_t n = write(1, room[s].data() + at, length[s] - at);
            if (n <= 0) {
                status = 1;
                break;
            }
            at += static_cast<std::size_t>(n);
        }
        hold.lock();
        ready[s] = false;
        ++written;
        work_wake.notify_one();
    }
    // Workers still waiting see that every text is made.
    work_wake.notify_all();
    hold.unlock();
    for (std::thread& t : threads)
        t.join();
    return status;
}
