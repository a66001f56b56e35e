#pragma once
// FIFOs where a reader expects a file: a reader that opens one without care waits for a writer
// forever. These helpers make one and run a call that must give up on it at once.

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quorbel::test {

// Makes a FIFO at `path` (parents created) and returns the path.
inline std::filesystem::path makeFifo(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    if (::mkfifo(path.c_str(), 0644) != 0) {
        throw std::runtime_error("mkfifo " + path.string() + " failed");
    }
    return path;
}

// Runs `call` and waits a second for it. When it is still waiting (blocked on `fifo`), the FIFO is
// opened for writing and closed again, which sets the reader free, and the answer is false.
inline bool returnsPromptly(const std::filesystem::path& fifo, const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool prompt = done.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    runner.join();
    done.get();
    return prompt;
}

} // namespace quorbel::test
