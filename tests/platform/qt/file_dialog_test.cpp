// The open-file dialog: the filter conversion, and a real modal Qt file
// dialog confirmed with a name that does not exist, or cancelled.
#include "test_support.h"

#include "file_filter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises the filter conversion on its own and then through a real modal dialog. The filters are
// written with bars because a `const char*` holding real NULs would be cut at the first one, and
// Nul swaps them in: "A|*.a||" becomes A, NUL, *.a, NUL, NUL. The dialog tests queue their action
// first and then call DoModal, whose event loop runs it.
std::string Nul(std::string text)
{
    for (char& ch : text) {
        if (ch == '|') {
            ch = '\0';
        }
    }
    return text;
}

// Runs `act` on the file dialog once it is up.
void WhenFileDialogShows(std::function<void(QFileDialog&)> act)
{
    // Must be queued before DoModal, which blocks until the dialog ends. The action is moved into
    // the lambda because this function returns before the timer fires; whatever the action
    // captures by reference has to outlive DoModal.
    QTimer::singleShot(0, [act = std::move(act)] {
        QFileDialog* dialog = nullptr;
        WaitUntil([&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        });
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

}  // namespace

TEST(QtFileFilter, PairsBecomeQtNameFiltersAndStarDotStarEveryFile)
{
    struct Case {
        const char* filter;
        std::vector<std::string> expected;
    };
    // `*.*` turns into `*`, since Qt's pattern would demand a dot in the name. A pattern list of
    // bare semicolons also falls back to `*`, a description without a pattern gives nothing, and
    // the double bar ends the list, so B is dropped.
    const Case cases[] = {
        {"Midi Files (*.mid)|*.mid|All Files (*.*)|*.*||", {"Midi Files (*.mid) (*.mid)", "All Files (*.*) (*)"}},
        {"Media|*.wav;*.mid; *.avi||", {"Media (*.wav *.mid *.avi)"}},
        {"Odd|;;||", {"Odd (*)"}},
        {"Lonely description||", {}},
        {"", {}},
        {"A|*.a||B|*.b||", {"A (*.a)"}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(sonvara::qt::QtNameFilters(Nul(each.filter)), each.expected) << each.filter;
    }
}

TEST(QtFileDialog, AConfirmedNameNeedNotExistAndComesBackAsAFullPath)
{
    QTemporaryDir directory;
    const QString wanted = directory.filePath(QStringLiteral("not there.mid"));
    CFileDialog fileDialog(TRUE, nullptr, nullptr, OFN_EXPLORER,
                           "Wave Files (*.wav)|*.wav|Midi Files (*.mid)|*.mid|All Files (*.*)|*.*||");
    QStringList filters;
    QString activeFilter;
    WhenFileDialogShows([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        activeFilter = dialog.selectedNameFilter();
        dialog.setDirectory(directory.path());
        dialog.selectFile(wanted);
        // QFileDialog declares accept() protected, but it is public in QDialog; the call is
        // virtual, so the file dialog's own checks still run.
        static_cast<QDialog&>(dialog).accept();
    });
    ASSERT_EQ(fileDialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(fileDialog.GetPathName()), QFile::encodeName(wanted).toStdString());
    EXPECT_EQ(filters,
              (QStringList{"Wave Files (*.wav) (*.wav)", "Midi Files (*.mid) (*.mid)", "All Files (*.*) (*)"}));
    // The list above carries the pattern twice, the second one appended by the conversion; the
    // selected text lacks that addition.
    EXPECT_EQ(activeFilter, QStringLiteral("Wave Files (*.wav)")) << "the user sees the description only";
}

TEST(QtFileDialog, CancellingGivesIdCancelAndNoPath)
{
    CFileDialog fileDialog(TRUE, nullptr, nullptr, OFN_EXPLORER, "All Files (*.*)|*.*||");
    WhenFileDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(fileDialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(fileDialog.GetPathName().IsEmpty());
}
