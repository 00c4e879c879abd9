#include "early_open_handover.h"

#include "early_open.h"

#include "content_screen.h"
#include "decoder_ranks.h"
#include "media_path.h"
#include "open_failure.h"
#include "video_host.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sonvara::gst {
namespace {

// The worker's device asks for its video window on the worker; the window
// layer is the UI thread's alone. This host hands each call to the UI thread,
// which runs it while it waits for the worker (it waits for it at the first
// open, exactly where a device opened there would have asked), and passes
// calls made on the UI thread straight on to the window layer's host.
class UiThreadHost final : public platform::VideoWindowHost {
public:
    explicit UiThreadHost(std::thread::id uiThread) : m_uiThread(uiThread) {}

    std::uintptr_t CreateVideoWindow(const std::string& title, int width, int height) override
    {
        return OnUiThread<std::uintptr_t>([&]() -> std::uintptr_t {
            platform::VideoWindowHost* host = platform::GetVideoWindowHost();
            return host ? host->CreateVideoWindow(title, width, height) : 0;
        });
    }
    void ShowVideoWindow(std::uintptr_t handle) override
    {
        OnUiThread<int>([&] {
            if (platform::VideoWindowHost* host = platform::GetVideoWindowHost()) host->ShowVideoWindow(handle);
            return 0;
        });
    }
    void DestroyVideoWindow(std::uintptr_t handle) override
    {
        OnUiThread<int>([&] {
            if (platform::VideoWindowHost* host = platform::GetVideoWindowHost()) host->DestroyVideoWindow(handle);
            return 0;
        });
    }

    // UI thread: runs the calls handed over until `done` holds.
    void RunCallsUntil(const std::function<bool()>& done)
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            while (!m_calls.empty()) {
                std::function<void()> call = std::move(m_calls.front());
                m_calls.pop_front();
                lock.unlock();
                call();
                lock.lock();
            }
            if (done()) return;
            m_changed.wait(lock);
        }
    }

    bool HasCallsWaiting()
    {
        std::lock_guard lock(m_mutex);
        return !m_calls.empty();
    }

    // Wakes the UI thread to look at its condition again.
    void Notify()
    {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }

private:
    template <typename Result>
    Result OnUiThread(const std::function<Result()>& call)
    {
        if (std::this_thread::get_id() == m_uiThread) return call();
        std::packaged_task<Result()> task(call);
        std::future<Result> result = task.get_future();
        {
            std::lock_guard lock(m_mutex);
            m_calls.emplace_back([&task] { task(); });
            m_changed.notify_all();
        }
        return result.get();
    }

    const std::thread::id m_uiThread;
    std::mutex m_mutex;  // guards m_calls
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
};

struct EarlyOpen {
    std::string path;
    std::unique_ptr<UiThreadHost> host;
    std::thread worker;
    std::mutex mutex;  // guards the two fields below
    bool finished = false;
    EarlyOpenResult result;
};

EarlyOpen*& Current()
{
    static EarlyOpen* current = nullptr;
    return current;
}

// The worker writes no failure line: the open that takes its result does, on the UI thread.
void OpenOnWorker(EarlyOpen& early)
{
    EarlyOpenResult result;
    if (StartGStreamer() && !early.path.empty()) {
        const auto uri = LocalFileUri(early.path.c_str());
        if (uri && PassesContentScreen(early.path.c_str())) {
            result.device = MediaDevice::Open(*uri, FileTitle(early.path), early.host.get());
            result.failed = !result.device;
            if (result.failed) result.reason = NotedOpenFailure();
        }
    }
    {
        std::lock_guard lock(early.mutex);
        early.result = std::move(result);
        early.finished = true;
    }
    early.host->Notify();
}

// UI thread: the ended early open, taken out of reach of any later call.
std::unique_ptr<EarlyOpen> FinishEarlyOpen()
{
    std::unique_ptr<EarlyOpen> early(Current());
    Current() = nullptr;
    if (!early) return nullptr;
    early->host->RunCallsUntil([&] {
        std::lock_guard lock(early->mutex);
        return early->finished;
    });
    early->worker.join();
    return early;
}

// The host outlives every device made with it: devices hold on to it, and the
// last of them may be closed as the program exits.
void KeepHost(std::unique_ptr<UiThreadHost> host)
{
    static auto* const kept = new std::vector<std::unique_ptr<UiThreadHost>>;
    kept->push_back(std::move(host));
}

}  // namespace

EarlyOpenResult TakeEarlyOpen(const char* path)
{
    std::unique_ptr<EarlyOpen> early = FinishEarlyOpen();
    if (!early) return {};
    EarlyOpenResult result = std::move(early->result);
    KeepHost(std::move(early->host));
    if (path && early->path == path) return result;
    return {};
}

bool EarlyOpenWaitsForUiThread() { return Current() && Current()->host->HasCallsWaiting(); }

}  // namespace sonvara::gst

namespace sonvara::platform {

void BeginOpeningEarly(const char* path)
{
    using gst::Current;
    if (Current()) return;
    auto* early = new gst::EarlyOpen;
    early->path = path ? path : "";
    early->host = std::make_unique<gst::UiThreadHost>(std::this_thread::get_id());
    Current() = early;
    early->worker = std::thread([early] { gst::OpenOnWorker(*early); });
}

void EndOpeningEarly() { static_cast<void>(gst::TakeEarlyOpen(nullptr)); }

}  // namespace sonvara::platform
