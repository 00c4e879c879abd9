// A failed open says why on standard error, in one line: the program's name,
// the path as it was given and the reason in plain words. Checked through the
// real device in this process, and through the built program as a user who
// started it from a terminal reads it.
#include "winapi.h"

#include "mci_calls.h"
#include "poll_until.h"
#include "program_process.h"
#include "scoped_variable.h"
#include "scratch_directory.h"
#include "temporary_directory.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sonvara::test_media::MediaKind;

constexpr auto kLineDeadline = std::chrono::seconds(20);
constexpr auto kExitDeadline = std::chrono::seconds(10);
constexpr const char* kSilentSink = "fakesink sync=false";

// The suite's files, written once: clean media and what the cases damage.
class MediaDirectory {
public:
    MediaDirectory()
    {
        for (const MediaKind kind :
             {MediaKind::Wav, MediaKind::Midi, MediaKind::Ogg, MediaKind::Avi, MediaKind::Mpeg}) {
            sonvara::test_media::WriteMedia(kind, Clean(kind));
        }
    }

    const fs::path& path() const { return m_directory.path(); }
    std::string Clean(MediaKind kind) const { return (path() / sonvara::test_media::MediaFileName(kind)).string(); }

private:
    sonvara::test_support::TemporaryDirectory m_directory;
};

const MediaDirectory& Media()
{
    static const MediaDirectory directory;
    return directory;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using namespace sonvara::test_support;

// The lines that `action` writes to standard error and that begin with this
// program's name, the way the report's lines do; GStreamer's own warnings do not.
std::vector<std::string> ReportLinesOf(const std::function<void()>& action)
{
    const fs::path capturePath = Media().path() / "stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int capture = ::open(capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);
    action();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    return LinesStartingWith(ReadAll(capturePath), std::string(program_invocation_short_name) + ": ");
}

struct FailedOpen {
    const char* name;
    // Makes what is opened in the scratch directory; returns the path to open, as given.
    std::function<std::string()> make;
    const char* reason;
    const char* sinkVariable = nullptr;  // set to `sink` for the open
    const char* sink = nullptr;
};

std::string CutCopy(MediaKind kind, std::size_t bytes, const char* name)
{
    WriteAll(name, ReadAll(Media().Clean(kind)).substr(0, bytes));
    return name;
}

std::string TextFile(const char* name)
{
    WriteAll(name, "plain text, no medium\n");
    return name;
}

// A MIDI header chunk that claims more bytes than the file holds: no reader can tell where its tracks begin.
std::string MidiWithAnOverlongChunk()
{
    std::string bytes = ReadAll(Media().Clean(MediaKind::Midi));
    bytes[4] = '\x7f';
    WriteAll("overlong.mid", bytes);
    return "overlong.mid";
}

const std::vector<FailedOpen> kFailedOpens{
    {"NoSuchFile", [] { return std::string("missing.wav"); }, "no such file"},
    {"NoSuchDirectory", [] { return std::string("nowhere/tone.wav"); }, "no such file"},
    {"Directory",
     [] {
         fs::create_directory("folder.wav");
         return std::string("folder.wav");
     },
     "a directory"},
    {"EmptyFile",
     [] {
         WriteAll("empty.wav", "");
         return std::string("empty.wav");
     },
     "empty file"},
    {"NamedPipe",
     [] {
         ::mkfifo("pipe.wav", 0600);
         return std::string("pipe.wav");
     },
     "not a regular file"},
    {"TextNamedWav", [] { return TextFile("text.wav"); }, "damaged file, or no medium at all"},
    {"TextNamedMid", [] { return TextFile("text.mid"); }, "damaged file, or no medium at all"},
    {"TextNamedAvi", [] { return TextFile("text.avi"); }, "damaged file, or no medium at all"},
    {"MissingWithUrlLikeName", [] { return std::string("http://example.invalid/x.wav"); }, "no such file"},
    {"WavCutInsideItsHeader", [] { return CutCopy(MediaKind::Wav, 30, "cut.wav"); }, "damaged file"},
    {"AviCutInsideItsHeader", [] { return CutCopy(MediaKind::Avi, 100, "cut.avi"); }, "damaged file"},
    {"MpegCutInsideItsFirstPack", [] { return CutCopy(MediaKind::Mpeg, 10, "cut.mpeg"); }, "damaged file"},
    {"MidiThatItsParserCannotTake", MidiWithAnOverlongChunk, "damaged file"},
    {"AudioSinkThatIsNoElement", [] { return Media().Clean(MediaKind::Wav); },
     "SONVARA_AUDIO_SINK is no usable sink: no element \"sonvara_no_such_element\"", "SONVARA_AUDIO_SINK",
     "sonvara_no_such_element"},
    {"VideoSinkThatDoesNotParse", [] { return Media().Clean(MediaKind::Avi); },
     "SONVARA_VIDEO_SINK is no usable sink: syntax error", "SONVARA_VIDEO_SINK", "fakesink ! !"},
    {"SoundDeviceThatIsNotThere", [] { return Media().Clean(MediaKind::Wav); },
     "the output failed: Could not open audio device for playback.", "SONVARA_AUDIO_SINK",
     "alsasink device=sonvara_no_such_device"},
    // The sink never gets a buffer, so the pipeline never prerolls.
    {"PrerollThatNeverEnds", [] { return Media().Clean(MediaKind::Wav); }, "timed out", "SONVARA_AUDIO_SINK",
     "valve drop=true ! fakesink"},
};

class OpenFailureReport : public ::testing::TestWithParam<FailedOpen> {
protected:
    ScopedVariable m_audio{"SONVARA_AUDIO_SINK", kSilentSink};
    ScopedVariable m_video{"SONVARA_VIDEO_SINK", kSilentSink};
};

TEST_P(OpenFailureReport, OneLineWithTheProgramThePathAndTheReason)
{
    const FailedOpen& c = GetParam();
    const ScratchDirectory scratch(Media().path());
    const std::string path = c.make();
    std::optional<ScopedVariable> sink;
    if (c.sinkVariable) {
        sink.emplace(c.sinkVariable, c.sink);
    }
    MCIDEVICEID id = 1;
    const std::vector<std::string> lines = ReportLinesOf([&] { id = Open(path); });
    EXPECT_EQ(id, 0U);
    const std::string expected = std::string(program_invocation_short_name) + ": " + path + ": " + c.reason;
    ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(lines);
    // A reason from GStreamer may go on with its own detail.
    EXPECT_EQ(lines[0].substr(0, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Opens, OpenFailureReport, ::testing::ValuesIn(kFailedOpens),
                         [](const ::testing::TestParamInfo<FailedOpen>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST_F(OpenFailureReport, AnOpenThatWorksOrAsksForNothingSaysNothing)
{
    const std::vector<std::string> lines = ReportLinesOf([] {
        const MCIDEVICEID id = Open(Media().Clean(MediaKind::Wav));
        EXPECT_NE(id, 0U);
        Close(id);
        EXPECT_EQ(Open(""), 0U) << "the player started without a file";
    });
    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
}

TEST_F(OpenFailureReport, EachFailedOpenHasItsLine)
{
    const ScratchDirectory scratch(Media().path());
    const std::vector<std::string> lines = ReportLinesOf([] {
        EXPECT_EQ(Open("first.wav"), 0U);
        const MCIDEVICEID id = Open(Media().Clean(MediaKind::Wav));
        EXPECT_NE(id, 0U);
        Close(id);
        EXPECT_EQ(Open("second.wav"), 0U);
    });
    const std::string program = program_invocation_short_name;
    EXPECT_EQ(lines, (std::vector<std::string>{program + ": first.wav: no such file",
                                               program + ": second.wav: no such file"}));
}

struct ProgramCase {
    const char* name;
    MediaKind kind;
    std::vector<std::string> environment;
    const char* reason;
    bool unreadable = false;  // the medium's copy without permissions, opened by a user who is not root
};

const std::vector<ProgramCase> kProgramCases{
    // Ranked out of every choice, the only Vorbis decoder is as good as not installed.
    {"MissingDecoder",
     MediaKind::Ogg,
     {"GST_PLUGIN_FEATURE_RANK=vorbisdec:NONE", std::string("SONVARA_AUDIO_SINK=") + kSilentSink},
     "no decoder for this kind of file: Vorbis decoder is missing"},
    {"SoundSinkThatIsNoElement",
     MediaKind::Wav,
     {"SONVARA_AUDIO_SINK=sonvara_no_such_element"},
     "SONVARA_AUDIO_SINK is no usable sink: no element \"sonvara_no_such_element\""},
    {"UnreadableFile", MediaKind::Wav, {std::string("SONVARA_AUDIO_SINK=") + kSilentSink}, "not readable", true},
};

// Root reads a file without permissions: as root, the program runs as nobody.
std::vector<std::string> UnprivilegedLauncher()
{
    if (::geteuid() != 0) {
        return {};
    }
    return {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
}

std::string LockedCopy(MediaKind kind)
{
    const fs::path locked = Media().path() / "locked.wav";
    fs::copy_file(Media().Clean(kind), locked, fs::copy_options::overwrite_existing);
    fs::permissions(locked, fs::perms::none);
    // The way to it stays open to everyone.
    fs::permissions(Media().path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    return locked.string();
}

class ProgramOpenFailure : public ::testing::TestWithParam<ProgramCase> {};

// The program on the case's file without a display, its standard error in a file of the case's.
ProgramLaunch LaunchOf(const ProgramCase& c, const std::string& path)
{
    ProgramLaunch launch;
    launch.program = SONVARA_PLAYER_PATH;
    launch.arguments = {path};
    launch.environment = c.environment;
    launch.environment.push_back("QT_QPA_PLATFORM=offscreen");
    launch.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    launch.errorPath = (Media().path() / (std::string(c.name) + ".err")).string();
    fs::remove(launch.errorPath);
    if (c.unreadable) launch.launcher = UnprivilegedLauncher();
    return launch;
}

TEST_P(ProgramOpenFailure, WritesItsLineAndGoesOnRunning)
{
    const ProgramCase& c = GetParam();
    const std::string path = c.unreadable ? LockedCopy(c.kind) : Media().Clean(c.kind);
    ProgramProcess program(LaunchOf(c, path));
    ASSERT_TRUE(program.Started());
    const std::string prefix = "sonvara: ";
    const auto lines = [&] { return LinesStartingWith(program.ErrorText(), prefix); };
    ASSERT_TRUE(PollUntil([&] { return !lines().empty(); }, kLineDeadline)) << "no line on standard error";
    EXPECT_EQ(lines().front(), prefix + path + ": " + c.reason);
    EXPECT_TRUE(program.IsRunning()) << "a failed open ended the program";

    program.Signal(SIGTERM);
    const std::optional<int> status = program.WaitForExit(kExitDeadline);
    ASSERT_TRUE(status.has_value()) << "did not end on SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeWaitStatus(*status);
    EXPECT_EQ(lines().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Opens, ProgramOpenFailure, ::testing::ValuesIn(kProgramCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
