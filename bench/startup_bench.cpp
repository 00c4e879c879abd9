// Start-up figures of the built player beside gst-play-1.0 (and mpv where it
// plays the file), in interleaved rounds on a private X display: the time from
// starting the process to the first byte of its sound, to the X map of its
// dialog, its peak memory while playing, and the time from a close request to
// the process's exit; with no file, an empty Qt 6 dialog's map beside the
// player's. Then, playing into the sound server as users hear it, the private
// dirty memory and the CPU time a second of playing takes. Run by hand; it
// prints medians and judges nothing.
// Usage: sonvara_startup_bench <player> <media directory> [rounds] [earlier builds of the player...]
// Earlier builds given run in the same rounds, so that all meet the same load.
// SONVARA_BENCH_FILES adds files of one's own (paths separated by spaces), each
// a row named by its file name.
#include "bench_media.h"
#include "bench_stats.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sonvara::bench;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultRounds = 15;
// After the first sound the program plays on this long, so that the peak
// memory is that of playing.
constexpr auto kPlayAfterFirstAudio = std::chrono::milliseconds(1500);
constexpr auto kRunDeadline = std::chrono::seconds(20);
constexpr auto kCloseDeadline = std::chrono::seconds(5);
constexpr const char* kCaptureSink = "fdsink fd=3 sync=true";
// Playing into the sound server: measured over this window, after the start.
constexpr auto kPlayingWarmUp = std::chrono::milliseconds(1500);
constexpr auto kPlayingWindow = std::chrono::milliseconds(3000);
constexpr const char* kAudioSinkVariable = "SONVARA_AUDIO_SINK";
// For a quicker look at one figure: only these kinds, and only the start-up runs.
constexpr const char* kKindsVariable = "SONVARA_BENCH_KINDS";
constexpr const char* kStartOnlyVariable = "SONVARA_BENCH_START_ONLY";
constexpr const char* kFilesVariable = "SONVARA_BENCH_FILES";
constexpr const char* kBareDialogName = "sonvara_bare_dialog";
constexpr const char* kDialogTitle = "Sonvara";
constexpr int kCaptureFd = 3;
constexpr int kDisplayAttempts = 5;

double MsSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Whether the sound goes to the capture pipe, for the first byte's time, or
// to the sound server, as users hear it.
enum class SoundTo { Capture, Server };

struct Program {
    std::string label;
    std::vector<std::string> (*arguments)(const std::string& program, const std::string& file, SoundTo sound);
    std::string path;
    bool isPlayer = false;  // ours: its dialog is watched and closed as a user closes it
    bool withoutFileOnly = false;
};

std::vector<std::string> PlayerArguments(const std::string& program, const std::string& file, SoundTo)
{
    if (file.empty()) return {program};
    return {program, file};
}

bool IsVideoFile(const std::string& file)
{
    const std::string extension = std::filesystem::path(file).extension().string();
    return extension == ".avi" || extension == ".mpg";
}

std::vector<std::string> GstPlayArguments(const std::string& program, const std::string& file, SoundTo sound)
{
    std::vector<std::string> arguments{program, "--no-interactive", "-q"};
    if (sound == SoundTo::Capture) arguments.insert(arguments.end(), {"--audiosink", kCaptureSink});
    // For video, the X11 sink the player falls back on where there is no Xv (as on
    // Xvfb): the automatic choice there is a GL sink that takes over a second to start.
    if (IsVideoFile(file)) arguments.insert(arguments.end(), {"--videosink", "ximagesink"});
    arguments.push_back(file);
    return arguments;
}

std::vector<std::string> MpvArguments(const std::string& program, const std::string& file, SoundTo sound)
{
    if (sound == SoundTo::Server) return {program, "--no-config", "--really-quiet", "--no-terminal", "--vo=x11", file};
    return {program,
            "--no-config",
            "--really-quiet",
            "--no-terminal",
            "--ao=pcm",
            "--ao-pcm-waveheader=no",
            "--ao-pcm-file=/dev/fd/3",
            "--vo=x11",
            file};
}

struct RunFigures {
    std::optional<double> audioMs;
    std::optional<double> mapMs;
    std::optional<double> peakMb;
    std::optional<double> closeMs;
    std::optional<double> dirtyMb;     // private dirty memory while playing
    std::optional<double> cpuPercent;  // CPU time while playing, in % of a core's second
};

constexpr double kKibPerMib = 1024.0;

// The process's private dirty memory: what it alone holds and a page-out must write.
std::optional<double> PrivateDirtyMb(pid_t pid)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/smaps_rollup").c_str(), "r");
    if (!file) return std::nullopt;
    std::optional<double> dirty;
    char line[256];
    unsigned long kib = 0;
    while (std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "Private_Dirty: %lu kB", &kib) == 1) dirty = static_cast<double>(kib) / kKibPerMib;
    std::fclose(file);
    return dirty;
}

// The user and system CPU time the process has used, in seconds, in clock
// ticks (10 ms): threads that have ended count too.
std::optional<double> TickCpuSeconds(pid_t pid)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file) return std::nullopt;
    char text[1024] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // The fields after the command's name, which ends at the last parenthesis.
    const char* after = std::strrchr(text, ')');
    if (!got || !after) return std::nullopt;
    unsigned long user = 0;
    unsigned long system = 0;
    if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return std::nullopt;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The CPU time of the threads running now, in nanoseconds from the scheduler:
// a playing window of a few seconds uses a few percent of a core, which clock
// ticks would measure in steps of a third of a percent.
using ThreadCpu = std::map<std::string, unsigned long long>;  // run time by thread id

std::optional<ThreadCpu> ReadThreadCpu(pid_t pid)
{
    std::error_code error;
    ThreadCpu threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::FILE* file = std::fopen((task.path() / "schedstat").c_str(), "r");
        if (!file) continue;  // ended while we looked
        unsigned long long runNs = 0;
        if (std::fscanf(file, "%llu", &runNs) == 1) threads[task.path().filename().string()] = runNs;
        std::fclose(file);
    }
    if (error || threads.empty()) return std::nullopt;
    return threads;
}

// CPU seconds between two readings: from the scheduler's clocks while every
// thread of the first reading still runs, else (a thread ended, and its time
// with it) from the process's clock ticks.
struct CpuReading {
    std::optional<ThreadCpu> threads;
    std::optional<double> tickSeconds;
};

CpuReading ReadCpu(pid_t pid) { return {ReadThreadCpu(pid), TickCpuSeconds(pid)}; }

std::optional<double> CpuSecondsBetween(const CpuReading& from, const CpuReading& to)
{
    if (from.threads && to.threads) {
        unsigned long long usedNs = 0;
        for (const auto& [id, runNs] : *to.threads) {
            const auto before = from.threads->find(id);
            usedNs += runNs - (before == from.threads->end() ? 0 : before->second);
        }
        const bool allStillRun = std::all_of(from.threads->begin(), from.threads->end(),
                                             [&](const auto& thread) { return to.threads->count(thread.first) > 0; });
        if (allStillRun) return static_cast<double>(usedNs) / 1e9;
    }
    if (from.tickSeconds && to.tickSeconds) return *to.tickSeconds - *from.tickSeconds;
    return std::nullopt;
}

// The peak resident set of the process's whole life: the kernel's high-water
// mark (VmHWM), as the reaped child's maximum resident set size.
std::optional<double> ReapWithPeakMemoryMb(pid_t pid)
{
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || usage.ru_maxrss <= 0) return std::nullopt;
    return static_cast<double>(usage.ru_maxrss) / kKibPerMib;
}

class XWatch {
public:
    explicit XWatch(::Display* display) : m_display(display)
    {
        m_root = DefaultRootWindow(display);
        XSelectInput(display, m_root, SubstructureNotifyMask);
        m_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        m_deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        m_pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        XSync(display, False);
    }
    int Fd() const { return ConnectionNumber(m_display); }

    // The dialog of `pid` when a map of it is among the events waiting.
    std::optional<Window> TakeDialogMap(pid_t pid)
    {
        std::optional<Window> found;
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect || found) continue;
            if (IsDialogOf(event.xmap.window, pid)) found = event.xmap.window;
        }
        return found;
    }

    // What a window manager sends when the user closes the window.
    void RequestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(m_deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

private:
    bool IsDialogOf(Window window, pid_t pid)
    {
        char* name = nullptr;
        const bool titled = XFetchName(m_display, window, &name) && name && std::strcmp(name, kDialogTitle) == 0;
        if (name) XFree(name);
        if (!titled) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool ours = true;  // a window without the property is taken as the one being watched
        if (XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && count == 1 && format == 32)
            ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data) XFree(data);
        return ours;
    }

    ::Display* m_display;
    Window m_root;
    Atom m_protocols;
    Atom m_deleteWindow;
    Atom m_pidAtom;
};

pid_t Launch(const std::vector<std::string>& arguments, int captureWriteFd)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(captureWriteFd, kCaptureFd);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Leaves the ended child to be reaped with its figures.
bool HasExited(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

bool DrainCapture(int fd)
{
    char buffer[65536];
    bool any = false;
    while (::read(fd, buffer, sizeof buffer) > 0) any = true;
    return any;
}

RunFigures RunOnce(XWatch& display, const Program& program, const std::string& file, SoundTo sound)
{
    RunFigures figures;
    int capture[2];
    if (::pipe2(capture, O_CLOEXEC) != 0) return figures;
    ::fcntl(capture[0], F_SETFL, O_NONBLOCK);
    const Clock::time_point start = Clock::now();
    const pid_t pid = Launch(program.arguments(program.path, file, sound), capture[1]);
    ::close(capture[1]);
    if (pid < 0) {
        ::close(capture[0]);
        return figures;
    }
    const int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

    const bool expectsAudio = !file.empty() && sound == SoundTo::Capture;
    std::optional<Window> dialog;
    std::optional<Clock::time_point> audioAt;
    std::optional<Clock::time_point> closeSentAt;
    std::optional<CpuReading> cpuAtWarmUp;
    bool exited = false;
    while (!exited) {
        const Clock::time_point now = Clock::now();
        const bool readyToClose = (audioAt || !expectsAudio) && (dialog || !program.isPlayer);
        const Clock::time_point playedFrom = audioAt.value_or(start);
        bool windowOver = sound == SoundTo::Capture;
        if (sound == SoundTo::Server && !closeSentAt && now - start >= kPlayingWarmUp) {
            if (!cpuAtWarmUp) cpuAtWarmUp = ReadCpu(pid);
            if (now - start >= kPlayingWarmUp + kPlayingWindow) {
                windowOver = true;
                const auto cpu = CpuSecondsBetween(*cpuAtWarmUp, ReadCpu(pid));
                const double windowSeconds = std::chrono::duration<double>(now - start - kPlayingWarmUp).count();
                if (cpu) figures.cpuPercent = 100.0 * *cpu / windowSeconds;
                figures.dirtyMb = PrivateDirtyMb(pid);
            }
        }
        if (!closeSentAt &&
            (now - start > kRunDeadline || (readyToClose && windowOver && now - playedFrom >= kPlayAfterFirstAudio))) {
            closeSentAt = now;
            if (program.isPlayer && dialog) display.RequestClose(*dialog);
            else ::kill(pid, SIGTERM);
        }
        if (closeSentAt && now - *closeSentAt > kCloseDeadline) {
            ::kill(pid, SIGKILL);
            closeSentAt = now + std::chrono::hours(1);  // nothing more to time
        }
        pollfd fds[3] = {{capture[0], POLLIN, 0}, {display.Fd(), POLLIN, 0}, {exitFd, POLLIN, 0}};
        ::poll(fds, exitFd >= 0 ? 3 : 2, 10);
        const Clock::time_point polledAt = Clock::now();
        if (DrainCapture(capture[0]) && !audioAt) audioAt = polledAt;
        if (const auto mapped = display.TakeDialogMap(pid); mapped && !dialog) {
            dialog = mapped;
            figures.mapMs = MsSince(start, polledAt);
        }
        exited = exitFd >= 0 ? (fds[2].revents & POLLIN) != 0 : HasExited(pid);
        if (exited && closeSentAt && *closeSentAt < polledAt) figures.closeMs = MsSince(*closeSentAt, polledAt);
    }
    figures.peakMb = ReapWithPeakMemoryMb(pid);
    if (exitFd >= 0) ::close(exitFd);
    ::close(capture[0]);
    if (audioAt) figures.audioMs = MsSince(start, *audioAt);
    if (!program.isPlayer) figures.closeMs.reset();
    if (sound == SoundTo::Server) {
        figures.peakMb.reset();
        figures.closeMs.reset();
        figures.mapMs.reset();
    }
    return figures;
}

// A private virtual display, so that nothing else maps windows on it.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        char number[16] = {};
        const ssize_t got = ::read(ready[0], number, sizeof number - 1);
        ::close(ready[0]);
        if (got > 0) m_name = ":" + std::to_string(std::atoi(number));
    }
    ~VirtualDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

std::string FindProgram(const char* name)
{
    for (const char* directory : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(directory) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

struct Samples {
    std::vector<double> audio, map, peak, close, dirty, cpu;
    int runs = 0;
};

void Add(Samples& samples, const RunFigures& figures, SoundTo sound)
{
    if (sound == SoundTo::Capture) ++samples.runs;
    if (figures.audioMs) samples.audio.push_back(*figures.audioMs);
    if (figures.mapMs) samples.map.push_back(*figures.mapMs);
    if (figures.peakMb) samples.peak.push_back(*figures.peakMb);
    if (figures.closeMs) samples.close.push_back(*figures.closeMs);
    if (figures.dirtyMb) samples.dirty.push_back(*figures.dirtyMb);
    if (figures.cpuPercent) samples.cpu.push_back(*figures.cpuPercent);
}

// The empty Qt dialog built beside this benchmark.
std::string BareDialogPath()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const auto path = self.parent_path() / kBareDialogName;
    return ::access(path.c_str(), X_OK) == 0 ? path.string() : std::string();
}

// The kinds named in the variable, comma-separated ("none" for no file); all when it is unset.
bool KindChosen(const std::string& name)
{
    const char* chosen = std::getenv(kKindsVariable);
    if (!chosen || !*chosen) return true;
    const std::string list = std::string(",") + chosen + ",";
    return list.find("," + name + ",") != std::string::npos;
}

// The words of a list separated by spaces; none for no list.
std::vector<std::string> ListedFiles(const char* list)
{
    std::vector<std::string> words;
    std::istringstream stream(list ? list : "");
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <player> <media directory> [rounds] [earlier player]\n", argv[0]);
        return 2;
    }
    const std::string player = std::filesystem::absolute(argv[1]).string();
    const std::string media = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : kDefaultRounds;
    if (!WriteBenchMedia(media)) {
        std::fprintf(stderr, "could not write the media into %s\n", media.c_str());
        return 1;
    }

    // Xvfb picks a display number that another server starting at the same
    // moment may take too; a display that cannot be opened is tried again.
    std::unique_ptr<VirtualDisplay> virtualDisplay;
    ::Display* connection = nullptr;
    for (int attempt = 0; attempt < kDisplayAttempts && !connection; ++attempt) {
        virtualDisplay = std::make_unique<VirtualDisplay>();
        if (!virtualDisplay->Name().empty()) connection = XOpenDisplay(virtualDisplay->Name().c_str());
    }
    if (!connection) {
        std::fprintf(stderr, "no virtual display could be opened\n");
        return 1;
    }
    ::setenv("DISPLAY", virtualDisplay->Name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv(kAudioSinkVariable, kCaptureSink, 1);
    ::unsetenv("SONVARA_VIDEO_SINK");
    XWatch display(connection);

    std::vector<Program> programs{{"sonvara", PlayerArguments, player, true}};
    if (const std::string bare = BareDialogPath(); !bare.empty())
        programs.push_back({"bare Qt", PlayerArguments, bare, true, true});
    for (int earlier = 4; earlier < argc; ++earlier)
        programs.push_back({earlier == 4 ? "earlier" : "earlier" + std::to_string(earlier - 3), PlayerArguments,
                            std::filesystem::absolute(argv[earlier]).string(), true});
    if (const std::string gstPlay = FindProgram("gst-play-1.0"); !gstPlay.empty())
        programs.push_back({"gst-play", GstPlayArguments, gstPlay, false});
    if (const std::string mpv = FindProgram("mpv"); !mpv.empty()) programs.push_back({"mpv", MpvArguments, mpv, false});

    std::vector<std::pair<std::string, std::string>> files;
    if (KindChosen("none")) files.emplace_back("none", "");
    for (const MediaKind kind : BenchKinds())
        if (const std::string name(sonvara::test_media::KindName(kind)); KindChosen(name))
            files.emplace_back(name, (std::filesystem::path(media) / BenchFileName(kind)).string());
    for (const std::string& file : ListedFiles(std::getenv(kFilesVariable)))
        files.emplace_back(std::filesystem::path(file).stem().string(), file);
    const bool startOnly = std::getenv(kStartOnlyVariable) != nullptr;

    PrintLoad("at start");
    std::map<std::pair<std::string, std::string>, Samples> samples;
    for (int round = 0; round < rounds; ++round) {
        for (const SoundTo sound : {SoundTo::Capture, SoundTo::Server}) {
            if (startOnly && sound == SoundTo::Server) continue;
            if (sound == SoundTo::Server) ::unsetenv(kAudioSinkVariable);
            else ::setenv(kAudioSinkVariable, kCaptureSink, 1);
            for (const auto& [kind, file] : files) {
                for (const Program& program : programs) {
                    if (file.empty() ? !program.isPlayer : program.withoutFileOnly) continue;
                    if (file.empty() && sound == SoundTo::Server) continue;
                    Add(samples[{kind, program.label}], RunOnce(display, program, file, sound), sound);
                }
            }
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }
    PrintLoad("at end");

    std::printf("\nStart-up, medians of %d interleaved rounds (first audio: the first byte of \"%s\")\n", rounds,
                kCaptureSink);
    std::printf("Private dirty memory and CPU: after %.1f s of playing into the sound server, over %.1f s.\n",
                std::chrono::duration<double>(kPlayingWarmUp).count(),
                std::chrono::duration<double>(kPlayingWindow).count());
    int kindWidth = 5;
    for (const auto& file : files) kindWidth = std::max(kindWidth, static_cast<int>(file.first.size()));
    std::printf("%-*s %-9s %7s %9s %9s %8s %8s %9s %8s %9s %9s %8s %7s %8s\n", kindWidth, "kind", "program", "runs",
                "audio ms", "audio p90", "x gst", "map ms", "peak MB", "x gst", "close ms", "dirty MB", "x gst",
                "CPU %", "x gst");
    for (const auto& [kind, file] : files) {
        const Samples* reference = samples.count({kind, "gst-play"}) ? &samples[{kind, "gst-play"}] : nullptr;
        for (const Program& program : programs) {
            const auto found = samples.find({kind, program.label});
            if (found == samples.end()) continue;
            const Samples& s = found->second;
            const auto audio = Median(s.audio);
            const auto peak = Median(s.peak);
            const auto dirty = Median(s.dirty);
            const auto cpu = Median(s.cpu);
            std::printf("%-*s %-9s %3zu/%-3d %9s %9s %8s %8s %9s %8s %9s %9s %8s %7s %8s\n", kindWidth, kind.c_str(),
                        program.label.c_str(), s.audio.size(), s.runs, Format(audio).c_str(),
                        Format(Percentile(s.audio, 0.9)).c_str(),
                        FormatRatio(audio, reference ? Median(reference->audio) : std::nullopt).c_str(),
                        Format(Median(s.map)).c_str(), Format(peak).c_str(),
                        FormatRatio(peak, reference ? Median(reference->peak) : std::nullopt).c_str(),
                        Format(Median(s.close)).c_str(), Format(dirty).c_str(),
                        FormatRatio(dirty, reference ? Median(reference->dirty) : std::nullopt).c_str(),
                        Format(cpu, "%.2f").c_str(),
                        FormatRatio(cpu, reference ? Median(reference->cpu) : std::nullopt).c_str());
        }
    }
    XCloseDisplay(connection);
    return 0;
}
