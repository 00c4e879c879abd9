/*
 * Writes a corpus of damaged media to disk, runs a child process on each file and turns what the
 * child printed and how it ended into a verdict and summed figures. The two sides of the process
 * boundary meet here: FormatResultLine makes the line in the child, ParseOutput reads it in the
 * parent, so a change to one needs the other. WriteCorpus has to come first, as its returned paths
 * are what RunCorpus takes; Judge and then Count handle the outcomes one by one in file order.
 */
#include "corpus.h"

#include "child_process.h"
#include "test_media.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <sstream>

namespace sonvara::reliability {
namespace {

namespace fs = std::filesystem;
namespace media = sonvara::test_media;

constexpr std::size_t kCrashOutputTailBytes = 1500;
// ParseOutput's sscanf format spells this tag out again, and the runner prints the violation tag
// as a literal, so the copies must change together.
constexpr std::string_view kResultTag = "RESULT ";
constexpr std::string_view kViolationTag = "VIOLATION ";

const char* EndingName(Ending ending)
{
    switch (ending) {
    case Ending::AtLength: return "length";
    case Ending::Stopped: return "stopped";
    case Ending::None: break;
    }
    return "none";
}

Ending EndingFromName(const std::string& name)
{
    if (name == "length") {
        return Ending::AtLength;
    }
    return name == "stopped" ? Ending::Stopped : Ending::None;
}

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::string ExtensionOf(std::string_view fileName) { return std::string(fileName.substr(fileName.rfind('.') + 1)); }

bool AreBothMpeg(const std::string& a, const std::string& b)
{
    const auto isMpeg = [](const std::string& e) { return e == "mpg" || e == "mpeg"; };
    return isMpeg(a) && isMpeg(b);
}

struct CleanMedium {
    std::string extension;
    Bytes bytes;
};

// A kind whose clean file can't be written is left out, so the corpus loses that kind's variants
// instead of failing here.
std::vector<CleanMedium> WriteCleanMedia(const fs::path& directory)
{
    fs::create_directories(directory);
    // Shares its name with the namespace alias. Lookup before :: ignores variables, so
    // media::WriteMedia below still finds the namespace.
    std::vector<CleanMedium> media;
    for (const auto kind : media::AllMediaKinds()) {
        const fs::path path = directory / media::MediaFileName(kind);
        if (media::WriteMedia(kind, path.string())) {
            media.push_back({ExtensionOf(media::MediaFileName(kind)), ReadBytes(path)});
        }
    }
    return media;
}

std::vector<DamagedFile> DamagedVariants(const std::vector<CleanMedium>& clean, const CorpusSize& size)
{
    std::vector<std::string> extensions;
    for (const auto& medium : clean) {
        extensions.push_back(medium.extension);
    }
    std::vector<DamagedFile> files;
    std::vector<Bytes> damagedAlready;
    for (const auto& medium : clean) {
        // MPG and MPEG files are the same stream; it is damaged once.
        if (std::find(damagedAlready.begin(), damagedAlready.end(), medium.bytes) == damagedAlready.end()) {
            damagedAlready.push_back(medium.bytes);
            for (auto& file : DamageFile(medium.bytes, medium.extension, size)) {
                files.push_back(std::move(file));
            }
        }
        // Runs for MPG and MPEG alike, even where the damage above was skipped. The medium's own
        // extension may still be in this list; UnderWrongExtensions drops it.
        std::vector<std::string> wrong;
        for (const auto& other : extensions) {
            if (!AreBothMpeg(medium.extension, other)) {
                wrong.push_back(other);
            }
        }
        for (auto& file : UnderWrongExtensions(medium.bytes, medium.extension, wrong)) {
            files.push_back(std::move(file));
        }
    }
    for (auto& file : HostileMidiFiles()) {
        files.push_back(std::move(file));
    }
    for (auto& file : NonMediaFiles(extensions)) {
        files.push_back(std::move(file));
    }
    return files;
}

// hasResult separates a child that reached its report from one that ended earlier with the same
// exit status.
struct ParsedOutput {
    bool hasResult = false;
    bool opened = false;
    Ending ending = Ending::None;
    double slowestMs = 0;
    std::string slowestCommand;
    std::string violations;
};

// Lines with neither tag are passed over, as the child's two output streams arrive mixed and may
// hold other messages. Several violations are joined with semicolons into one text.
ParsedOutput ParseOutput(const std::string& output)
{
    ParsedOutput parsed;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with(kResultTag)) {
            int opened = 0;
            unsigned long length = 0;
            char ending[16] = {};
            int consumed = 0;
            // %n stores how far the match got without counting as a conversion, so 4 means that
            // opened, length, ending and slowest were read. The rest of the line from there is the
            // command, spaces included. %15s leaves room for the NUL in the 16 bytes.
            if (std::sscanf(line.c_str(), "RESULT opened=%d length=%lu ending=%15s slowest=%lf command=%n", &opened,
                            &length, ending, &parsed.slowestMs, &consumed) == 4) {
                parsed.hasResult = true;
                parsed.opened = opened != 0;
                parsed.ending = EndingFromName(ending);
                parsed.slowestCommand = line.substr(static_cast<std::size_t>(consumed));
            }
        } else if (line.starts_with(kViolationTag)) {
            parsed.violations += line.substr(kViolationTag.size()) + "; ";
        }
    }
    return parsed;
}

FileReport Judge(const std::string& path, const ChildOutcome& outcome)
{
    FileReport report;
    report.path = path;
    const ParsedOutput parsed = ParseOutput(outcome.output);
    report.ending = parsed.ending;
    report.slowestMs = parsed.slowestMs;
    report.slowestCommand = parsed.slowestCommand;
    // The hang test comes first because a child killed at its deadline may already have printed
    // its result. Beyond that, a good verdict needs both the result line and a matching exit code:
    // exit 0 without a result line counts as a crash.
    if (outcome.hung) {
        report.verdict = Verdict::Hang;
    } else if (parsed.hasResult && outcome.exitCode == 0) {
        report.verdict = parsed.opened ? Verdict::Opened : Verdict::FailedCleanly;
    } else if (parsed.hasResult && outcome.exitCode == kViolationExitCode) {
        report.verdict = Verdict::Violation;
        report.details = parsed.violations;
    } else {
        report.verdict = Verdict::Crash;
    }
    if (report.verdict == Verdict::Crash || report.verdict == Verdict::Hang) {
        const auto& out = outcome.output;
        // With 2000 bytes of output the text starts at offset 500; with 1500 or fewer it is kept
        // whole.
        report.details = (outcome.signalled ? "signal " + std::to_string(outcome.signal)
                                            : "exit " + std::to_string(outcome.exitCode)) +
                         ": " + out.substr(out.size() > kCrashOutputTailBytes ? out.size() - kCrashOutputTailBytes : 0);
    }
    return report;
}

void Count(CorpusFigures& figures, const FileReport& report)
{
    ++figures.tried;
    switch (report.verdict) {
    case Verdict::Opened: ++figures.opened; break;
    case Verdict::FailedCleanly: ++figures.failedCleanly; break;
    case Verdict::Violation: ++figures.violations; break;
    case Verdict::Crash: ++figures.crashes; break;
    case Verdict::Hang: ++figures.hangs; break;
    }
    // Endings are counted apart from the verdict, so a file that broke the contract can still add
    // to one of these two, and a file with ending None adds to neither.
    figures.endedAtLength += report.ending == Ending::AtLength ? 1 : 0;
    figures.stoppedShort += report.ending == Ending::Stopped ? 1 : 0;
    if (report.slowestMs > figures.slowestMs) {
        figures.slowestMs = report.slowestMs;
        figures.slowestCommand = report.slowestCommand;
        figures.slowestFile = fs::path(report.path).filename().string();
    }
}

const char* VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Opened: return "opened";
    case Verdict::FailedCleanly: return "failed cleanly";
    case Verdict::Violation: return "CONTRACT BROKEN";
    case Verdict::Crash: return "CRASH";
    case Verdict::Hang: return "HANG";
    }
    return "";
}

}  // namespace

std::string FormatResultLine(const SequenceResult& result)
{
    std::ostringstream line;
    // The command goes last because the parser takes the remainder of the line for it.
    line << kResultTag << "opened=" << (result.opened ? 1 : 0) << " length=" << result.lengthMs
         << " ending=" << EndingName(result.ending) << " slowest=" << std::fixed << std::setprecision(1)
         << result.slowest.ms << " command=" << result.slowest.command;
    return line.str();
}

std::vector<std::string> WriteCorpus(const std::string& directory, const CorpusSize& size)
{
    const fs::path root(directory);
    const auto clean = WriteCleanMedia(root / "clean");
    const fs::path damaged = root / "damaged";
    // Clears what an earlier run with another size left, so the directory ends up with this corpus
    // alone. The clean directory is overwritten file by file.
    fs::remove_all(damaged);
    fs::create_directories(damaged);
    std::vector<std::string> paths;
    for (const auto& file : DamagedVariants(clean, size)) {
        const fs::path path = damaged / file.name;
        if (WriteBytes(path, file.bytes)) {
            paths.push_back(path.string());
        }
    }
    return paths;
}

CorpusRun RunCorpus(const std::string& runner, const std::vector<std::string>& files, int parallel)
{
    std::vector<std::vector<std::string>> commands;
    for (const auto& file : files) {
        commands.push_back({runner, file});
    }
    const auto start = std::chrono::steady_clock::now();
    const auto outcomes = RunChildren(commands, parallel, kHangDeadline);
    CorpusRun run;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Pairing by index relies on RunChildren returning its outcomes in the order of the
        // commands.
        run.files.push_back(Judge(files[i], outcomes[i]));
        Count(run.figures, run.files.back());
    }
    run.figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

void PrintFigures(std::ostream& out, const CorpusFigures& figures)
{
    // std::fixed and the precision of 1 stay set on the stream, so they shape the wall time as
    // well and floating-point values the caller prints afterwards.
    out << "damaged media: " << figures.tried << " files tried, " << figures.opened << " opened, "
        << figures.failedCleanly << " failed cleanly, " << figures.violations << " broke the contract, "
        << figures.crashes << " crashes, " << figures.hangs << " hangs\n"
        << "  play-throughs: " << figures.endedAtLength << " ended at the length, " << figures.stoppedShort
        << " stopped short by a stream error\n"
        << "  slowest command: " << std::fixed << std::setprecision(1) << figures.slowestMs << " ms ("
        << figures.slowestCommand << ", " << figures.slowestFile << ")\n"
        << "  wall time: " << figures.wallSeconds << " s\n";
}

void PrintFaults(std::ostream& out, const CorpusRun& run)
{
    for (const auto& file : run.files) {
        if (file.verdict != Verdict::Opened && file.verdict != Verdict::FailedCleanly) {
            out << VerdictName(file.verdict) << " " << file.path << ": " << file.details << "\n";
        }
    }
}

}  // namespace sonvara::reliability
