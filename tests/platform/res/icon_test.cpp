// The application icon: the file the script names is a 16-colour icon with a
// 32x32 and a 16x16 image, and Qt's ico reader loads both with their mask.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const QString kIconPath = QStringLiteral(SONVARA_RES_DIR "/sonvara.ico");

struct IconDirectoryEntry {
    int width;
    int height;
    int colourCount;
    int bitsPerPixel;
};

std::vector<unsigned char> ReadIconBytes()
{
    std::ifstream file(SONVARA_RES_DIR "/sonvara.ico", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int Word(const std::vector<unsigned char>& bytes, std::size_t at) { return bytes.at(at) | (bytes.at(at + 1) << 8); }

// The ICONDIR and its entries, as Windows reads them before any image.
std::vector<IconDirectoryEntry> ReadDirectory(const std::vector<unsigned char>& bytes)
{
    constexpr std::size_t kDirectoryBytes = 6;
    constexpr std::size_t kEntryBytes = 16;
    std::vector<IconDirectoryEntry> entries;
    const int count = Word(bytes, 4);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = kDirectoryBytes + kEntryBytes * static_cast<std::size_t>(i);
        entries.push_back({bytes.at(at), bytes.at(at + 1), bytes.at(at + 2), Word(bytes, at + 6)});
    }
    return entries;
}

TEST(Icon, DirectoryHoldsA32And16PixelImageOf16Colours)
{
    const std::vector<unsigned char> bytes = ReadIconBytes();
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(Word(bytes, 0), 0);
    EXPECT_EQ(Word(bytes, 2), 1) << "resource type must be icon";
    const std::vector<IconDirectoryEntry> entries = ReadDirectory(bytes);
    ASSERT_EQ(entries.size(), 2u);
    const int sizes[] = {32, 16};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].width, sizes[i]);
        EXPECT_EQ(entries[i].height, sizes[i]);
        EXPECT_EQ(entries[i].colourCount, 16);
        EXPECT_EQ(entries[i].bitsPerPixel, 4);
    }
}

// The disc leaves the corners to the AND mask and puts the play sign in the middle.
TEST(Icon, QtReadsBothImagesWithTransparentCornersAndAWhiteCentre)
{
    QImageReader reader(kIconPath);
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    ASSERT_EQ(reader.imageCount(), 2);
    const int sizes[] = {32, 16};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(sizes[i], sizes[i]));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(sizes[i] - 1, sizes[i] - 1)), 0);
        const QRgb centre = image.pixel(sizes[i] / 2, sizes[i] / 2);
        EXPECT_EQ(qAlpha(centre), 255);
        EXPECT_EQ(centre & 0xFFFFFFu, 0xFFFFFFu);
    }
}

TEST(Icon, QIconOffersBothSizes)
{
    const QIcon icon(kIconPath);
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

}  // namespace

int main(int argc, char** argv)
{
    // Test discovery runs this program at build time, where there may be no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
