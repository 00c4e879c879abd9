// A window that starts a real drag, over X's drag-and-drop protocol, of the
// files named on its command line as soon as the mouse is pressed on it,
// then prints what the drop target made of it: "copied" or "refused".
// Usage: drag_source <path>...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int kSidePx = 160;

class DragSource final : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("drag source"));
        resize(kSidePx, kSidePx);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* urls = new QMimeData;
        urls->setUrls(m_urls);
        drag->setMimeData(urls);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::CopyAction ? "copied" : "refused");
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QList<QUrl> m_urls;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) {
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    }
    DragSource source(urls);
    source.move(0, 0);
    source.show();
    return QApplication::exec();
}
