/*
 * Tests UIB_READER, which opens a .uib package (a header, an optional data block and a directory
 * of typed entries) and decodes each entry only when it is asked for. Acquire decodes an entry on
 * its first request, counts every requester and records requesting bitmaps in the entry's
 * kUibUserSlots user slots. Release drops one reference and frees the pixels on the last one, and
 * Close unloads the bitmaps that loaded from the package. A folder named like the package, placed
 * beside it, switches the reader to loose image files. Packages are built from fixture images with
 * fixture::Package.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/uikit/ImageFixtures.h"
#include "uikit/UIB_READER.h"
#include "uikit/XBMP.h"

namespace {

using fixture::Package;
using fixture::Picture;

// One 4x3 picture, built once and shared by every test.
const Picture& Red4x3() {
    static Picture p(4, 3, [](int x, int y) { return fixture::Rgba{200, static_cast<unsigned char>(x * 10), static_cast<unsigned char>(y * 10), 255}; });
    return p;
}

class UibReaderTest : public ::testing::Test {
protected:
    test::TempDir dir{"uib"};
    std::string Write(const std::string& content, const std::string& name = "vx2019.uib") {
        test::WriteFile(dir / name, content);
        return dir / name;
    }
    // Writes a package of a PNG, a JPEG and a 24-bit BMP entry of the same picture, with an
    // optional data block.
    std::string ThreeTypes(const std::string& block = "") {
        return Write(Package({{UIB_TYPE_PNG, fixture::Png(Red4x3())},
                              {UIB_TYPE_JPEG, fixture::Jpeg(Red4x3())},
                              {UIB_TYPE_BMP, fixture::Bmp(Red4x3(), 24)}},
                             block));
    }
};

TEST_F(UibReaderTest, OpensBothDirectoryFormsAndDecodesEveryType) {
    // Running once without a data block and once with a 10-byte block that holds a zero byte
    // covers both directory forms.
    for (const std::string& block : {std::string(), std::string("names\0here", 10)}) {
        SCOPED_TRACE(block.size());
        UIB_READER reader;
        ASSERT_TRUE(reader.Open(ThreeTypes(block).c_str()));
        EXPECT_EQ(reader.EntryCount(), 3);
        EXPECT_EQ(reader.m_header1, 0x11111111u);
        EXPECT_EQ(reader.m_header2, 0x22222222u);
        EXPECT_EQ(reader.DataBlock(), std::vector<unsigned char>(block.begin(), block.end()));
        // The first entry's name reference is 0 without a block and 100 with one.
        EXPECT_EQ(reader.Entry(0)->nameRef, block.empty() ? 0u : 100u);
        const int expectedFormat[3] = {XBMP_FORMAT_RGBA32, XBMP_FORMAT_RGB24, XBMP_FORMAT_BGR};
        for (int i = 0; i < 3; ++i) {
            XIMAGE* image = reader.Acquire(i, nullptr);
            ASSERT_NE(image, nullptr) << i;
            EXPECT_EQ(image->width, 4);
            EXPECT_EQ(image->height, 3);
            EXPECT_EQ(image->format, expectedFormat[i]);
            // Release with a null bitmap still returns the one reference taken by Acquire(i,
            // nullptr), which frees the pixels.
            reader.Release(i, nullptr);
            EXPECT_EQ(reader.Entry(i)->refCount, 0);
            EXPECT_EQ(reader.Entry(i)->image.pixels, nullptr);
        }
    }
}

TEST_F(UibReaderTest, DamagedPackagesFailToOpen) {
    const std::string good = Package({{UIB_TYPE_PNG, fixture::Png(Red4x3())}});
    std::string badMagic = good;
    // Changes one byte of the magic.
    badMagic[6] = '3';
    std::string noZero = good;
    // Byte 7 is the zero that follows the magic.
    noZero[7] = 'x';
    std::string hugeCount = good;
    // The entry count at offset 16 is set far beyond what the file could hold.
    WriteLe32(reinterpret_cast<unsigned char*>(hugeCount.data()) + 16, 0x7FFFFFFF);
    std::string hugeBlock = good;
    // The data-block size at offset 24 is set far beyond the file's length.
    WriteLe32(reinterpret_cast<unsigned char*>(hugeBlock.data()) + 24, 0xFFFFFF00);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"wrong magic", badMagic}, {"magic without its zero", noZero}, {"short header", good.substr(0, 20)},
        {"short directory", good.substr(0, 35)}, {"absurd entry count", hugeCount}, {"absurd data block", hugeBlock},
        {"empty file", ""}};
    for (const auto& [name, content] : cases) {
        UIB_READER reader;
        EXPECT_FALSE(reader.Open(Write(content).c_str())) << name;
        EXPECT_FALSE(reader.IsOpen()) << name;
    }
    UIB_READER reader;
    EXPECT_FALSE(reader.Open((dir / "missing.uib").c_str()));
}

TEST_F(UibReaderTest, EmptyPackageOpensAndOutOfRangeIndexesGiveNothing) {
    UIB_READER empty;
    ASSERT_TRUE(empty.Open(Write(Package({})).c_str()));
    // An empty package opens, but it has no entry 0 to give out.
    EXPECT_EQ(empty.Acquire(0, nullptr), nullptr);

    UIB_READER reader;
    ASSERT_TRUE(reader.Open(ThreeTypes().c_str()));
    EXPECT_EQ(reader.Acquire(-1, nullptr), nullptr);
    EXPECT_EQ(reader.Acquire(3, nullptr), nullptr);
    EXPECT_EQ(reader.GetEntryType(1), UIB_TYPE_JPEG);
    // A second Open of another path keeps the package that is open.
    EXPECT_TRUE(reader.Open((dir / "other.uib").c_str()));
    EXPECT_EQ(reader.EntryCount(), 3);
}

TEST_F(UibReaderTest, BadEntriesStayUndecoded) {
    std::string noSignature = fixture::Bmp(Red4x3(), 24);
    noSignature[0] = 'X';
    const std::string png = fixture::Png(Red4x3());
    // Every entry is unusable: a BMP without its signature, a PNG under the raw type numbers 2 and
    // 7, a truncated PNG, a PNG whose directory length claims 1000 bytes more than the file holds,
    // and a JPEG cut to 100 bytes.
    const std::string path = Write(Package({{UIB_TYPE_BMP, noSignature},
                                            {2, png},
                                            {7, png},
                                            {UIB_TYPE_PNG, png.substr(0, png.size() - 20)},
                                            {UIB_TYPE_PNG, png, static_cast<std::uint32_t>(png.size() + 1000)},
                                            {UIB_TYPE_JPEG, fixture::Jpeg(Red4x3()).substr(0, 100)}}));
    UIB_READER reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    for (int i = 0; i < reader.EntryCount(); ++i) {
        EXPECT_EQ(reader.Acquire(i, nullptr), nullptr) << i;
        // A failed decode leaves no reference and no pixels behind.
        EXPECT_EQ(reader.Entry(i)->refCount, 0) << i;
        EXPECT_EQ(reader.Entry(i)->image.pixels, nullptr) << i;
    }
}

TEST_F(UibReaderTest, BmpEntryLengthComesFromItsOwnHeader) {
    // The directory claims 0 bytes; the BMP's file-size field decides what is read.
    UIB_READER reader;
    ASSERT_TRUE(reader.Open(Write(Package({{UIB_TYPE_BMP, fixture::Bmp(Red4x3(), 24), 0}})).c_str()));
    XIMAGE* image = reader.Acquire(0, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4);
}

TEST_F(UibReaderTest, BitmapsShareOneDecodedImageUntilTheLastRelease) {
    UIB_READER reader;
    ASSERT_TRUE(reader.Open(ThreeTypes().c_str()));
    XBMP first, second;
    // Two bitmaps get the same decoded image. The entry is decoded once, counts 2 references and
    // records the bitmaps in the order they asked.
    XIMAGE* a = reader.Acquire(0, &first);
    XIMAGE* b = reader.Acquire(0, &second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    unsigned char* pixels = a->pixels;
    EXPECT_EQ(reader.Entry(0)->refCount, 2);
    EXPECT_EQ(reader.Entry(0)->users[0], &first);
    EXPECT_EQ(reader.Entry(0)->users[1], &second);

    reader.Release(0, &first);
    EXPECT_EQ(reader.Entry(0)->refCount, 1);
    EXPECT_EQ(reader.Entry(0)->image.pixels, pixels);
    // The releasing bitmap's slot is cleared and the others stay where they are.
    EXPECT_EQ(reader.Entry(0)->users[0], nullptr);
    EXPECT_EQ(reader.Entry(0)->users[1], &second);
    reader.Release(0, &second);
    EXPECT_EQ(reader.Entry(0)->refCount, 0);
    EXPECT_EQ(reader.Entry(0)->image.pixels, nullptr);
    reader.Release(0, &second);  // nothing left to give back
    EXPECT_EQ(reader.Entry(0)->refCount, 0);
}

// The hooks of these tests route package bitmaps to one reader, as the application does.
UIB_READER* g_reader = nullptr;
// Package ids are 1-based and id 0 means no package image. On success the decoded image is copied
// into the bitmap.
bool AcquireHook(int id, XBMP* bitmap) {
    XIMAGE* image = id ? g_reader->Acquire(id - 1, bitmap) : nullptr;
    if (image) bitmap->m_image = *image;
    return image != nullptr;
}
void ReleaseHook(int id, XBMP* bitmap) {
    if (id) g_reader->Release(id - 1, bitmap);
}

// Eleven bitmaps load entry 1. The count includes every one of them, but only the first
// kUibUserSlots are recorded in user slots.
TEST_F(UibReaderTest, EleventhUserIsCountedAndCloseResetsEveryBitmap) {
    UIB_READER reader;
    g_reader = &reader;
    SetPackageHooks(AcquireHook, ReleaseHook);
    ASSERT_TRUE(reader.Open(ThreeTypes().c_str()));
    std::vector<std::unique_ptr<XBMP>> bitmaps;
    for (int i = 0; i < 11; ++i) {
        bitmaps.push_back(std::make_unique<XBMP>());
        // Source id 2 reaches entry index 1 through the hook's id - 1.
        bitmaps.back()->SetSource(2, 0, 0, 0);
        ASSERT_TRUE(bitmaps.back()->Load());
    }
    EXPECT_EQ(reader.Entry(1)->refCount, 11);
    for (int i = 0; i < kUibUserSlots; ++i) EXPECT_EQ(reader.Entry(1)->users[i], bitmaps[i].get());

    reader.Close();
    for (const auto& bitmap : bitmaps) {
        EXPECT_FALSE(bitmap->IsLoaded());
        EXPECT_EQ(bitmap->m_image.pixels, nullptr);
    }
    // Loading again after the package closed fails quietly.
    EXPECT_FALSE(bitmaps[0]->Load());
    // Clearing the hooks stops later tests from calling into this reader after it is destroyed.
    SetPackageHooks(nullptr, nullptr);
}

TEST_F(UibReaderTest, FolderBesideThePackageSelectsFolderMode) {
    const std::string path = ThreeTypes();
    // The folder is the package path without ".uib". Its files are named by 1-based id, so 2.png
    // serves entry 1 and 3.bmp serves entry 2.
    std::filesystem::create_directory(dir / "vx2019");
    test::WriteFile(dir / "vx2019/2.png", fixture::Png(Red4x3()));
    test::WriteFile(dir / "vx2019/3.bmp", fixture::Bmp(Red4x3(), 16));
    UIB_READER reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    EXPECT_TRUE(reader.InFolderMode());
    EXPECT_FALSE(reader.IsOpen());  // the package file is not opened at all
    XBMP bitmap;
    XIMAGE* png = reader.Acquire(1, &bitmap);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->format, XBMP_FORMAT_RGBA32);
    bitmap.m_image = *png;  // the copy belongs to the requester
    reader.Release(1, &bitmap);
    // In folder mode, Release clears the requester's copy of the image.
    EXPECT_EQ(bitmap.m_image.pixels, nullptr);
    XIMAGE* bmp = reader.Acquire(2, &bitmap);
    ASSERT_NE(bmp, nullptr);
    // The 16-bit BMP decodes to RGB555.
    EXPECT_EQ(bmp->format, XBMP_FORMAT_RGB555);
    bitmap.m_image = *bmp;
    reader.Release(2, &bitmap);
    EXPECT_EQ(reader.Acquire(0, &bitmap), nullptr);  // no 1.png or 1.bmp
}

TEST_F(UibReaderTest, DotInAFolderNameIsNoExtension) {
    // If the dot in "skin.d" were taken as an extension, the folder "skin" would select folder
    // mode. The package stays open in package mode instead.
    std::filesystem::create_directories(dir / "skin.d");
    std::filesystem::create_directory(dir / "skin");
    test::WriteFile(dir / "skin.d/vx2019", Package({{UIB_TYPE_PNG, fixture::Png(Red4x3())}}));
    UIB_READER reader;
    ASSERT_TRUE(reader.Open((dir / "skin.d/vx2019").c_str()));
    EXPECT_FALSE(reader.InFolderMode());
    EXPECT_TRUE(reader.IsOpen());
}

}  // namespace
