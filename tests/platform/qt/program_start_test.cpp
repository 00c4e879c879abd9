// Finding the mixer program, starting programs detached, the help command,
// and the command line rebuilt from the arguments.
#include "test_support.h"

#include "app/command_line_tail.h"
#include "current_directory.h"
#include "program_start.h"
#include "program_start_posix.h"
#include "qt_backend.h"
#include "scoped_variable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using sonvara::test_support::CurrentDirectory;
using sonvara::test_support::ScopedVariable;

// Plants small scripts in temporary directories to check which programs are found and started,
// then checks how the command line, help path and application name are derived from the
// executable's path. The scripts log their runs beside themselves, so a test can read back what
// was started. The current directory, PATH, command line and application name belong to the whole
// process, so tests that change them put them back.
std::string Plant(const QString& directory, const char* name, const char* content, mode_t mode)
{
    QDir().mkpath(directory);
    const std::string path = QDir(directory).filePath(QString::fromLatin1(name)).toStdString();
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before the mode is set and before anything executes it; Linux refuses to execute a file
    // still open for writing.
    std::ofstream(path) << content;
    ::chmod(path.c_str(), mode);
    return path;
}

// A file that does not exist yet gives an empty list, which lets a test poll for a script's first
// run.
std::vector<std::string> LinesOf(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Appends its argument count to runs.txt in its own directory: one line for each run, "0" when
// started without arguments.
constexpr const char* kScript = "#!/bin/sh\necho \"$#\" >> \"$(dirname \"$0\")/runs.txt\"\n";

}  // namespace

TEST(QtProgramStart, OnlyExecutableFilesInAbsoluteDirectoriesAreFoundInNameOrder)
{
    QTemporaryDir root;
    const QString system = root.filePath(QStringLiteral("system"));
    const QString local = root.filePath(QStringLiteral("local"));
    Plant(system, "kmix", kScript, 0755);
    Plant(system, "xfce4-mixer", kScript, 0644);
    // A directory normally has execute permission too, so a check of the permission bits alone
    // would take it for a program.
    QDir().mkpath(QDir(system).filePath(QStringLiteral("qasmixer")));
    const std::vector<std::string> directories{system.toStdString(), local.toStdString()};
    const auto& names = sonvara::qt::VolumeControlProgramNames();

    EXPECT_EQ(std::string(sonvara::qt::FindProgramIn(names, directories)), system.toStdString() + "/kmix");
    // The new program lies in the second directory while kmix stays in the first, so the names are
    // the outer order of the search and the directories the inner one.
    const std::string preferred = Plant(local, "pavucontrol", kScript, 0755);
    EXPECT_EQ(std::string(sonvara::qt::FindProgramIn(names, directories)), preferred) << "the list's order decides";

    const CurrentDirectory inRoot(root.path().toStdString());
    ASSERT_TRUE(inRoot.Changed());
    // With the root as current directory, "local" and "./system" do lead to executable files, so
    // only their being relative rules them out.
    EXPECT_TRUE(sonvara::qt::FindProgramIn(names, {"local", "./system", ""}).IsEmpty());
}

TEST(QtProgramStart, TheCurrentDirectoryAndRelativePathEntriesAreNeverSearched)
{
    QTemporaryDir root;
    for (const char* name : {"pavucontrol", "pavucontrol-qt", "kmix", "qasmixer"}) {
        Plant(root.path(), name, kScript, 0755);
        Plant(root.filePath(QStringLiteral("bin")), name, kScript, 0755);
    }
    const CurrentDirectory inRoot(root.path().toStdString());
    ASSERT_TRUE(inRoot.Changed());
    // Three ways to reach the planted files: a relative directory, the dot, and the empty entry
    // after the last colon, which by convention also means the current directory.
    const ScopedVariable path("PATH", "bin:.:");
    const std::string found(FindVolumeControlProgram());
    EXPECT_EQ(found.find(root.path().toStdString()), std::string::npos) << found;
    // The machine may have a real mixer installed, so both an empty result and one from a standard
    // directory are accepted.
    if (!found.empty()) {
        EXPECT_TRUE(found.rfind("/usr/bin/", 0) == 0 || found.rfind("/bin/", 0) == 0 ||
                    found.rfind("/usr/local/bin/", 0) == 0)
            << found;
    }
}

TEST(QtProgramStart, WinExecStartsAProgramOnceWithoutArgumentsAndLeavesNoZombie)
{
    QTemporaryDir root;
    const std::string program = Plant(root.path(), "mixer", kScript, 0755);
    const std::string runs = root.filePath(QStringLiteral("runs.txt")).toStdString();

    // WinExec reports success with a value above 31. The program runs detached, so its log has to
    // be waited for.
    EXPECT_EQ(::WinExec(program.c_str(), SW_SHOW), 33U);
    ASSERT_TRUE(WaitUntil([&] { return !LinesOf(runs).empty(); }));
    EXPECT_EQ(LinesOf(runs), std::vector<std::string>{"0"});
    int status = 0;
    // A result of 0 would mean a child still running, and a positive one a zombie just reaped; -1
    // with ECHILD means there is no child at all.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child of ours is left to reap";
    EXPECT_EQ(errno, ECHILD);

    struct Case {
        std::string commandLine;
    };
    const CurrentDirectory inRoot(root.path().toStdString());
    ASSERT_TRUE(inRoot.Changed());
    // The first two name a program that exists in the current directory but are relative. The flag
    // case shows that the text is not split into program and arguments; the others are a
    // directory, a file without execute permission, an empty line and a missing path.
    const Case refused[] = {{"mixer"},
                            {"./mixer"},
                            {program + " --flag"},
                            {root.path().toStdString()},
                            {Plant(root.path(), "plain", kScript, 0644)},
                            {""},
                            {"/no/such/program"}};
    for (const Case& each : refused) {
        EXPECT_EQ(::WinExec(each.commandLine.c_str(), SW_SHOW), 2U) << each.commandLine;
    }
    EXPECT_EQ(::WinExec(nullptr, SW_SHOW), 2U);
    // Still the single line from the first start, so none of the refused commands had logged a
    // run.
    EXPECT_EQ(LinesOf(runs).size(), 1U);
}

// On Linux this file holds the arguments with a NUL after each, so reading up to NUL keeps spaces
// and empty arguments intact.
std::vector<std::string> ArgumentsOfThisProcess()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(file, argument, '\0');) {
        arguments.push_back(argument);
    }
    return arguments;
}

// Takes the arguments by value because argv needs writable strings; the pointers stay valid only
// until this function returns. The closing null pointer is not counted in the size passed, as with
// main's argc.
void SetCommandLineFrom(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    sonvara::qt::SetCommandLineFromArguments(static_cast<int>(arguments.size()), argv.data());
}

// The line rebuilt from the arguments is cut where the program's name ends,
// whatever its folders are called: the file to open is the arguments.
TEST(QtProgramStart, TheRebuiltCommandLineHandsOnExactlyTheArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* tail;
    };
    // Spaces, tabs and quotes in the program's path must not shift the cut. Several arguments are
    // joined by one space, so "My" and "Song.mid" give "My Song.mid"; quotes that belong to an
    // argument stay, and a program alone leaves an empty tail.
    const Case cases[] = {
        {{"/usr/bin/sonvara", "tone.wav"}, "tone.wav"},
        {{"/opt/my apps/sonvara", "tone.wav"}, "tone.wav"},
        {{"qdir/a\tb/sonvara", "tone.wav"}, "tone.wav"},
        {{"qdir/a\"b/sonvara", "tone.wav"}, "tone.wav"},
        {{"qdir/a\"b c\"/sonvara", "My", "Song.mid"}, "My Song.mid"},
        {{"\"", "tone.wav"}, "tone.wav"},
        {{"qdir/end\"", "\"tone.wav\""}, "\"tone.wav\""},
        {{"qdir/a\"b/sonvara"}, ""},
    };
    for (const Case& each : cases) {
        SetCommandLineFrom(each.arguments);
        EXPECT_STREQ(CommandLineTail(GetCommandLineA()), each.tail) << GetCommandLineA();
    }
    // Puts the process's real command line back for the tests that run later.
    SetCommandLineFrom(ArgumentsOfThisProcess());
}

TEST(QtHelp, TheHelpFileIsLookedForBesideTheProgramAndNothingIsShown)
{
    struct Case {
        const char* executable;
        const char* help;
    };
    // Only an extension of the file name is replaced: the dot in the folder a.b does not count,
    // and the leading dot of .hidden starts a name, so .HLP is appended there.
    const Case cases[] = {
        {"/usr/bin/sonvara", "/usr/bin/sonvara.HLP"},
        {"/opt/a.b/sonvara.exe", "/opt/a.b/sonvara.HLP"},
        {"/opt/.hidden", "/opt/.hidden.HLP"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(HelpFilePathFor(each.executable), each.help);
    }
    const auto windowsBefore = QApplication::topLevelWidgets().size();
    theTestApp.OnHelp();
    // Gives a window that was merely queued the chance to appear before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtProgramStart, TheApplicationIsNamedAfterItsExecutable)
{
    struct Case {
        const char* executable;
        const char* name;
    };
    const Case cases[] = {
        {"/usr/bin/sonvara", "sonvara"},
        {"/opt/my apps/Player.bin", "Player"},
        {"/opt/a.b/sonvara", "sonvara"},
        {"/opt/.hidden", ".hidden"},
        {"player", "player"},
        {"", ""},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(AppNameFor(each.executable), each.name) << each.executable;
    }

    const CString before = theTestApp.m_strAppName;
    // Cleared so that the name checked below must have been set during AfxWinMain.
    theTestApp.m_strAppName = "";
    AfxWinMain(const_cast<LPSTR>(""), SW_SHOWDEFAULT);
    EXPECT_EQ(std::string(theTestApp.m_strAppName),
              QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());
    theTestApp.m_strAppName = before;
}
