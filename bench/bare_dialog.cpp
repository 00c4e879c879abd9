// The least a Qt 6 window program does before its window is viewable: an
// empty dialog with the player's title, for the start-up benchmark to time
// beside the player with no file. It ends when the dialog is closed.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Sonvara"));
    dialog.show();
    return QApplication::exec();
}
