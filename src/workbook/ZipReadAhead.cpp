/*
 * Runs TZipReader::Read on a worker thread so that inflating overlaps with the caller's sink. The
 * worker gathers output into buffers of about 256 KiB and queues them, and the calling thread
 * hands each one to sink in order. One mutex and one condition variable guard the queue of full
 * buffers, the pool of emptied buffers kept for reuse, and the done, cancel and error state. Only
 * large deflated entries on machines with more than one hardware thread take this path; all others
 * are read directly on the calling thread.
 */
#include "workbook/ZipReadAhead.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The worker inflates while sink parses what came before; it hands over
// buffers of 256 KiB and stays at most four ahead.
void InflateAhead(TZipReader& zip, const TZipEntry& entry, const std::function<void(const char*, size_t)>& sink) {
    // Thrown inside push to unwind the worker out of zip.Read once the consumer has stopped.
    struct TCancelled {};
    constexpr size_t kBuffer = 256 * 1024;
    constexpr size_t kAhead = 4;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::string> full;
    std::vector<std::string> spare;
    bool done = false, cancel = false;
    std::exception_ptr error;

    std::thread worker([&] {
        try {
            std::string cur;
            // The capacity goes beyond kBuffer because a buffer is handed over only after an
            // append has taken it to kBuffer or past it.
            cur.reserve(kBuffer + 65536);
            auto push = [&] {
                std::unique_lock<std::mutex> lock(m);
                // Blocks while kAhead buffers wait unread, which bounds the memory held ahead of
                // sink. Setting cancel also wakes it.
                cv.wait(lock, [&] { return cancel || full.size() < kAhead; });
                if (cancel) throw TCancelled{};
                full.push_back(std::move(cur));
                // Reuses a buffer the consumer has already emptied, when there is one, instead of
                // allocating a new one.
                if (!spare.empty()) {
                    cur = std::move(spare.back());
                    spare.pop_back();
                } else {
                    cur = std::string();
                    cur.reserve(kBuffer + 65536);
                }
                cur.clear();
                cv.notify_all();
            };
            zip.Read(entry, [&](const char* d, size_t n) {
                cur.append(d, n);
                if (cur.size() >= kBuffer) push();
            });
            // The last, partly filled buffer.
            if (!cur.empty()) push();
        } catch (const TCancelled&) {
        } catch (...) {
            // The worker's exception is kept here and rethrown on the calling thread after join.
            std::lock_guard<std::mutex> lock(m);
            error = std::current_exception();
        }
        // done is set on every way out of the worker, cancellation included, so the consumer's
        // wait always ends.
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    auto stop = [&] {
        {
            std::lock_guard<std::mutex> lock(m);
            cancel = true;
        }
        cv.notify_all();
        worker.join();
    };
    try {
        for (;;) {
            std::string buf;
            {
                std::unique_lock<std::mutex> lock(m);
                // The loop breaks only when the worker is done and the queue is empty, so buffers
                // still queued when done is set are delivered.
                cv.wait(lock, [&] { return done || !full.empty(); });
                if (full.empty()) break;
                buf = std::move(full.front());
                full.pop_front();
                // Wakes the worker, which may be waiting for the queue to drop below kAhead.
                cv.notify_all();
            }
            // sink runs without the lock held, so the worker keeps inflating in the meantime.
            sink(buf.data(), buf.size());
            std::lock_guard<std::mutex> lock(m);
            spare.push_back(std::move(buf));
        }
    } catch (...) {
        // If sink throws, the worker is cancelled and joined before the exception leaves, because
        // the worker uses locals of this frame.
        stop();
        throw;
    }
    worker.join();
    if (error) std::rethrow_exception(error);
}
}  // namespace

void ZipReadAhead(TZipReader& zip, const TZipEntry& entry, const std::function<void(const char*, size_t)>& sink) {
    // Method 8 is deflate. An entry under 4u << 20 = 4,194,304 inflated bytes, or a machine with
    // one hardware thread, is read directly.
    if (entry.Method == 8 && entry.UncompressedSize >= (4u << 20) && std::thread::hardware_concurrency() > 1)
        InflateAhead(zip, entry, sink);
    else
        zip.Read(entry, sink);
}
