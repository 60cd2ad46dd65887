// flipper's file path in-process, on the fuzzer's bytes in a memory
// file cut into ranges of a few bytes, against the stream path over the
// same bytes: the output, the message, the status and the offset left
// must all be the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "file_path.h"
#include "flipper.h"
#include "fuzz_report.h"
#include "run_capture.h"

using namespace smalltools;
using namespace flipper;

namespace {

struct result {
    captured got;
    long long offset;
};

std::string described(const result& r)
{
    return described(r.got) + ", offset " + std::to_string(r.offset);
}

}  // namespace

// The first byte chooses the ranges' size (1 to 16 bytes) and the
// workers (2 or 3); the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const int fd = memfd_create("file_path_fuzz", MFD_CLOEXEC);
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()) ||
        lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    file_options options;
    options.range_size = data[0] % 16u + 1;
    options.workers = data[0] & 16 ? 3 : 2;
    options.smallest = 0;
    result file{capture([&](const output& out, std::FILE* err) {
                    return flipper_run(fd, out, err, options);
                }),
                static_cast<long long>(lseek(fd, 0, SEEK_CUR))};

    static int_source source;
    source_from_memory(source, input.data(), input.size());
    result stream{capture([](const output& out, std::FILE* err) { return stream_path_run(source, out, err); }),
                  static_cast<long long>(consumed(source))};
    if (file.got.status != stream.got.status || file.got.out != stream.got.out ||
        file.got.err != stream.got.err || file.offset != stream.offset) {
        mismatch(quoted_bytes(input) + " in ranges of " + std::to_string(options.range_size) +
                     " bytes, " + std::to_string(options.workers) + " workers",
                 described(stream) + " (the stream path)", described(file));
    }
    return 0;
}
