// The build's default texture: a depth-1 load gives back exactly the painted
// tile, and the tile shows no seam where it meets its own copies.

#include "imaging/MImage.h"
#include "imaging/MPalette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The texture under test; ZEVRIN_TEXTURE_UNDER_TEST names another file, for
// looking at a candidate texture with the same measures.
std::string TexturePath()
{
    const char* other = std::getenv("ZEVRIN_TEXTURE_UNDER_TEST");
    return other != nullptr ? other : std::string(ZEVRIN_BINARY_ROOT) + "/bin/texture";
}

struct Rgb {
    int red, green, blue;
};

// The tile as loaded at depth 1, in colours.
class LoadedTile {
public:
    explicit LoadedTile(MImage& image)
        : mImage(image.GetImage())
        , mPalette(MPalette::GetSystemPalette()->GetPalette())
    {
    }
    int32 Width() const { return mImage->width; }
    int32 Height() const { return mImage->height; }
    Rgb At(int32 x, int32 y) const
    {
        uint32 word = mPalette->colors[mImage->rows[y][x]];
        return { int(word >> 16 & 0xFF), int(word >> 8 & 0xFF), int(word & 0xFF) };
    }
    // Mean per-channel difference between two pixels.
    double Difference(int32 x1, int32 y1, int32 x2, int32 y2) const
    {
        Rgb a = At(x1, y1), b = At(x2, y2);
        return (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue)) / 3.0;
    }
    // Mean difference between column x and column x + 1 (wrapping), and
    // between row y and row y + 1 (wrapping).
    double ColumnStep(int32 x) const
    {
        double sum = 0;
        for (int32 y = 0; y < Height(); y++)
            sum += Difference(x, y, (x + 1) % Width(), y);
        return sum / Height();
    }
    double RowStep(int32 y) const
    {
        double sum = 0;
        for (int32 x = 0; x < Width(); x++)
            sum += Difference(x, y, x, (y + 1) % Height());
        return sum / Width();
    }
    // Mean difference between neighbours along column x, and along row y.
    double AlongColumn(int32 x) const
    {
        double sum = 0;
        for (int32 y = 0; y + 1 < Height(); y++)
            sum += Difference(x, y, x, y + 1);
        return sum / (Height() - 1);
    }
    double AlongRow(int32 y) const
    {
        double sum = 0;
        for (int32 x = 0; x + 1 < Width(); x++)
            sum += Difference(x, y, x + 1, y);
        return sum / (Width() - 1);
    }

private:
    Mt_image* mImage;
    Mt_palette* mPalette;
};

// The mean of measure(i) for i from first to last.
template<typename Measure>
double MeanOver(int32 first, int32 last, Measure measure)
{
    double sum = 0;
    for (int32 i = first; i <= last; i++)
        sum += measure(i);
    return sum / (last - first + 1);
}

class DefaultTexture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mPainted.Initialize(TexturePath().c_str(), 4)) << TexturePath();
        ASSERT_TRUE(mLoaded.Initialize(TexturePath().c_str(), 1)) << TexturePath();
        ASSERT_GE(mLoaded.GetImage()->width, 8);
        ASSERT_GE(mLoaded.GetImage()->height, 8);
    }

    MImage mPainted;
    MImage mLoaded;
};

} // namespace

TEST_F(DefaultTexture, DepthOneLoadChangesNoPixel)
{
    LoadedTile loaded(mLoaded);
    Mt_image* painted = mPainted.GetImage();
    int32 changed = 0;
    for (int32 y = 0; y < loaded.Height(); y++) {
        for (int32 x = 0; x < loaded.Width(); x++) {
            const unsigned char* pixel = painted->rows[y] + x * 4;
            Rgb got = loaded.At(x, y);
            if (got.red != pixel[2] || got.green != pixel[1] || got.blue != pixel[0]) {
                if (changed++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") painted " << int(pixel[2]) << " " << int(pixel[1]) << " "
                                  << int(pixel[0]) << ", loaded " << got.red << " " << got.green << " " << got.blue;
            }
        }
    }
    EXPECT_EQ(changed, 0) << "of " << loaded.Width() * loaded.Height() << " pixels";
}

TEST_F(DefaultTexture, WrapEdgesDifferNoMoreThanInsideNeighbours)
{
    LoadedTile loaded(mLoaded);
    int32 width = loaded.Width(), height = loaded.Height();
    double insideColumns = MeanOver(0, width - 2, [&](int32 x) { return loaded.ColumnStep(x); });
    double insideRows = MeanOver(0, height - 2, [&](int32 y) { return loaded.RowStep(y); });

    EXPECT_LE(loaded.ColumnStep(width - 1), 1.25 * insideColumns) << "last column to first; inside " << insideColumns;
    EXPECT_LE(loaded.RowStep(height - 1), 1.25 * insideRows) << "last row to first; inside " << insideRows;
}

TEST_F(DefaultTexture, BorderRowsAndColumnsLookLikeTheInside)
{
    LoadedTile loaded(mLoaded);
    int32 width = loaded.Width(), height = loaded.Height();
    double insideAlongRows = MeanOver(1, height - 2, [&](int32 y) { return loaded.AlongRow(y); });
    double insideAlongColumns = MeanOver(1, width - 2, [&](int32 x) { return loaded.AlongColumn(x); });

    // How rough each border line is along itself: the load's random border
    // dither made them smoother or noisier than the rows beside them.
    struct Line {
        const char* name;
        double along;
        double inside;
    };
    const Line lines[] = {
        { "first row", loaded.AlongRow(0), insideAlongRows },
        { "last row", loaded.AlongRow(height - 1), insideAlongRows },
        { "first column", loaded.AlongColumn(0), insideAlongColumns },
        { "last column", loaded.AlongColumn(width - 1), insideAlongColumns },
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        EXPECT_GE(line.along, 0.8 * line.inside) << line.along << " against " << line.inside;
        EXPECT_LE(line.along, 1.25 * line.inside) << line.along << " against " << line.inside;
    }
}
