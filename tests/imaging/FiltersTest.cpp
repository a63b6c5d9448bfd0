/*
 * Checks the weights and divisors of blur and motion-blur kernels, and the exact pixels that
 * filtering 32-bit images with them gives. The kernel tests prepare a kernel, copy its weights
 * into rows and compare them with tables, with another angle's kernel or with their own half turn.
 * The filter tests build guarded images, run the filter and compare the result with hand-worked
 * values, a uniform colour or a slow reference filter that defines the right answer. A kernel
 * needs its radius, weights and divisor set, by a prepare call or by hand, before it can filter
 * anything.
 */
#include "imaging/Filters.h"
#include "imaging/detail/FilterPaths.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<int32>>;

// Copies only the square the kernel uses, which starts at weights[0][0] whatever the radius.
// Radius 1 gives 3 rows of 3, radius 0 one row of 1, and a negative radius no rows.
Rows KernelRows(const Mt_filterKernel& kernel)
{
    Rows rows;
    for (int32 k = 0; k <= 2 * kernel.radius; k++)
        rows.emplace_back(kernel.weights[k], kernel.weights[k] + 2 * kernel.radius + 1);
    return rows;
}

// Text for failure messages: the radius 1 blur prints as (1 1 1) (1 2 1) (1 1 1).
std::string Describe(const Rows& rows)
{
    std::string text;
    for (const auto& row : rows) {
        text += "(";
        for (size_t m = 0; m < row.size(); m++)
            text += (m ? " " : "") + std::to_string(row[m]);
        text += ") ";
    }
    return text;
}

// A 32-bit image over a buffer of its own, with a guard margin of a fixed
// byte on every side and row padding, so that writes outside the image show.
class TestImage {
public:
    // Counts pixels at the left and right and whole rows above and below, so a write that strays
    // by up to three either way still lands in the buffer, where it can be detected.
    static constexpr int32 kGuardPixels = 3;
    static constexpr unsigned char kGuardByte = 0xA5;

    // pixelBytes only sets the image's field. Storage stays at four bytes a pixel, so a test can
    // claim another depth while Get, Set and the buffer size work as before. Width 8 with 2 pixels
    // of padding gives rows of (8 + 2 + 6) * 4 = 64 bytes.
    TestImage(int32 width, int32 height, int32 padPixels = 2, int32 pixelBytes = 4)
        : mWidth(width)
        , mHeight(height)
        , mRowBytes((width + padPixels + 2 * kGuardPixels) * 4)
        , mBuffer(static_cast<size_t>(mRowBytes) * (height + 2 * kGuardPixels), kGuardByte)
    {
        // Sized before rows.data() is taken below. Neither vector changes size afterwards, so the
        // pointers in mImage hold as long as this object does.
        mRows.resize(height);
        // Skips three whole rows, then three pixels: with 64-byte rows the first pixel sits at
        // byte 3 * 64 + 12 = 204.
        mImage.bits = mBuffer.data() + kGuardPixels * mRowBytes + kGuardPixels * 4;
        mImage.width = width;
        mImage.height = height;
        mImage.pixelBytes = pixelBytes;
        mImage.rowBytes = mRowBytes;
        for (int32 i = 0; i < height; i++)
            mRows[i] = mImage.bits + i * mRowBytes;
        mImage.rows = mRows.data();
    }

    Mt_image* Image() { return &mImage; }
    // Takes the row first, then the column, with no range check. memcpy reads the four bytes as
    // one value without asking for an aligned buffer.
    uint32 Get(int32 i, int32 j) const
    {
        uint32 v;
        std::memcpy(&v, mImage.bits + i * mRowBytes + j * 4, 4);
        return v;
    }
    void Set(int32 i, int32 j, uint32 v) { std::memcpy(mImage.bits + i * mRowBytes + j * 4, &v, 4); }
    void Fill(uint32 v)
    {
        for (int32 i = 0; i < mHeight; i++)
            for (int32 j = 0; j < mWidth; j++)
                Set(i, j, v);
    }
    void Randomize(std::mt19937& random)
    {
        for (int32 i = 0; i < mHeight; i++)
            for (int32 j = 0; j < mWidth; j++)
                Set(i, j, static_cast<uint32>(random()));
    }
    // Bytes outside the image's pixels: the margins and the row padding.
    bool GuardsIntact() const
    {
        const unsigned char* first = mImage.bits;
        for (size_t n = 0; n < mBuffer.size(); n++) {
            // Counted from the first pixel, so the top margin and the first row's left margin come
            // out negative.
            ptrdiff_t offset = static_cast<ptrdiff_t>(n) - (first - mBuffer.data());
            // The left margin of a row counts as the tail of the row before: with width 8 and
            // 64-byte rows, remainders 0 to 31 are pixels and 32 to 63 are right margin, padding
            // and the next left margin. The sign must be tested too, because division truncates
            // toward zero and would put small negative offsets in row 0.
            bool inside = offset >= 0 && offset / mRowBytes < mHeight && offset % mRowBytes < mWidth * 4;
            if (!inside && mBuffer[n] != kGuardByte)
                return false;
        }
        return true;
    }
    const std::vector<unsigned char>& Buffer() const { return mBuffer; }

private:
    int32 mWidth;
    int32 mHeight;
    // Must stay declared before mBuffer: members are initialised in declaration order, and the
    // buffer's size is computed from this one.
    int32 mRowBytes;
    std::vector<unsigned char> mBuffer;
    std::vector<unsigned char*> mRows;
    Mt_image mImage;
};

// The filter written as plainly as possible: every tap tested, sums in
// 32 bits wrapping, truncating division, clamp.
void ReferenceFilter(TestImage& src, TestImage& dst, const Mt_filterKernel& kernel, bool filterColor, bool filterAlpha)
{
    // src and dst must be different images, because results are written while later pixels still
    // read their neighbours from src.
    int32 width = src.Image()->width, height = src.Image()->height, r = kernel.radius;
    for (int32 i = 0; i < height; i++) {
        for (int32 j = 0; j < width; j++) {
            // Unsigned, so that wrapping is well defined. Negative weights still work: -1 * 255
            // becomes 2^32 - 255, which the cast to int32 below reads back as -255.
            uint32 sums[4] = {};
            int64 divisor = kernel.divisor;
            for (int32 k = 0; k <= 2 * r; k++) {
                for (int32 m = 0; m <= 2 * r; m++) {
                    int32 row = i - r + k, column = j - r + m;
                    if (row < 0 || row >= height || column < 0 || column >= width) {
                        // A tap off the image adds nothing to the sums and takes its weight out of
                        // the divisor, so borders do not darken. A negative weight raises the
                        // divisor instead.
                        divisor -= kernel.weights[k][m];
                        continue;
                    }
                    uint32 p = src.Get(row, column);
                    for (int c = 0; c < 4; c++)
                        sums[c] += static_cast<uint32>(kernel.weights[k][m]) * ((p >> (8 * c)) & 0xFF);
                }
            }
            // With signed weights or a divisor that is not their sum, what remains can be zero or
            // negative. Using 1 keeps the division defined and the sign of the sum unchanged.
            if (divisor < 1)
                divisor = 1;
            uint32 source = src.Get(i, j), out = 0;
            for (int c = 0; c < 4; c++) {
                // The 64-bit divisor makes this a signed 64-bit division: -7 / 2 gives -3, and the
                // clamp then turns that into 0.
                int64 v = static_cast<int32>(sums[c]) / divisor;
                v = v < 0 ? 0 : (v > 255 ? 255 : v);
                // The top byte follows filterAlpha and the lower three follow filterColor. A
                // channel that is switched off copies its byte from the source pixel.
                bool filtered = c == 3 ? filterAlpha : filterColor;
                out |= (filtered ? static_cast<uint32>(v) : (source >> (8 * c)) & 0xFF) << (8 * c);
            }
            dst.Set(i, j, out);
        }
    }
}

// The smooth-kernel test passes length as the radius and does not read angle. In the tables below
// divisor equals the sum of rows.
struct KernelCase {
    const char* name;
    int32 length;
    int32 angle;
    Rows rows;
    int32 divisor;
};

} // namespace

// The centre holds radius + 1 and the corners stay at 1, so the blur covers its whole square. The
// radius 2 rows add up to 5 + 6 + 9 + 6 + 5 = 31, the divisor expected.
TEST(Mr_PrepareBlur, GivesTheSmoothKernels)
{
    // clang-format off
    const KernelCase cases[] = {
        { "radius 1", 1, 0, { { 1, 1, 1 },
                              { 1, 2, 1 },
                              { 1, 1, 1 } }, 10 },
        { "radius 2", 2, 0, { { 1, 1, 1, 1, 1 },
                              { 1, 1, 2, 1, 1 },
                              { 1, 2, 3, 2, 1 },
                              { 1, 1, 2, 1, 1 },
                              { 1, 1, 1, 1, 1 } }, 31 },
        { "radius 3", 3, 0, { { 1, 1, 1, 1, 1, 1, 1 },
                              { 1, 1, 1, 2, 1, 1, 1 },
                              { 1, 1, 3, 3, 3, 1, 1 },
                              { 1, 2, 3, 4, 3, 2, 1 },
                              { 1, 1, 3, 3, 3, 1, 1 },
                              { 1, 1, 1, 2, 1, 1, 1 },
                              { 1, 1, 1, 1, 1, 1, 1 } }, 72 },
        // Radius 0 is the identity.
        { "radius 0", 0, 0, { { 1 } }, 1 },
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mt_filterKernel kernel;
        Mr_PrepareBlur(&kernel, c.length);
        EXPECT_EQ(kernel.radius, c.length);
        EXPECT_EQ(KernelRows(kernel), c.rows) << Describe(KernelRows(kernel));
        EXPECT_EQ(kernel.divisor, c.divisor);
    }
}

TEST(Mr_PrepareMotionBlur, GivesTheStretchedKernels)
{
    // clang-format off
    const Rows flat2 = { { 0, 0, 0, 0, 0 },
                         { 0, 0, 1, 0, 0 },
                         { 1, 2, 3, 2, 1 },
                         { 0, 0, 1, 0, 0 },
                         { 0, 0, 0, 0, 0 } };
    // flat2 with rows and columns swapped. 270 and -90 degrees share it with 90, because a line
    // through the centre looks the same after half a turn.
    const Rows upright2 = { { 0, 0, 1, 0, 0 },
                            { 0, 0, 2, 0, 0 },
                            { 0, 1, 3, 1, 0 },
                            { 0, 0, 2, 0, 0 },
                            { 0, 0, 1, 0, 0 } };
    const KernelCase cases[] = {
        { "length 2, 0 degrees", 2, 0, flat2, 11 },
        { "length 2, 90 degrees", 2, 90, upright2, 11 },
        { "length 2, 270 degrees", 2, 270, upright2, 11 },
        { "length 2, -90 degrees", 2, -90, upright2, 11 },
        { "length 2, 45 degrees", 2, 45, { { 0, 0, 0, 0, 0 },
                                           { 0, 0, 1, 1, 0 },
                                           { 0, 1, 3, 1, 0 },
                                           { 0, 1, 1, 0, 0 },
                                           { 0, 0, 0, 0, 0 } }, 9 },
        { "length 3, 0 degrees", 3, 0, { { 0, 0, 0, 0, 0, 0, 0 },
                                         { 0, 0, 0, 0, 0, 0, 0 },
                                         { 0, 0, 1, 1, 1, 0, 0 },
                                         { 1, 2, 3, 4, 3, 2, 1 },
                                         { 0, 0, 1, 1, 1, 0, 0 },
                                         { 0, 0, 0, 0, 0, 0, 0 },
                                         { 0, 0, 0, 0, 0, 0, 0 } }, 22 },
        { "length 3, 30 degrees", 3, 30, { { 0, 0, 0, 0, 0, 0, 0 },
                                           { 0, 0, 0, 0, 0, 0, 0 },
                                           { 0, 0, 2, 1, 2, 1, 0 },
                                           { 0, 0, 2, 4, 2, 0, 0 },
                                           { 0, 1, 2, 1, 2, 0, 0 },
                                           { 0, 0, 0, 0, 0, 0, 0 },
                                           { 0, 0, 0, 0, 0, 0, 0 } }, 20 },
        { "length 0", 0, 33, { { 1 } }, 1 },
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mt_filterKernel kernel;
        Mr_PrepareMotionBlur(&kernel, c.length, c.angle);
        EXPECT_EQ(kernel.radius, c.length);
        EXPECT_EQ(KernelRows(kernel), c.rows) << Describe(KernelRows(kernel));
        EXPECT_EQ(kernel.divisor, c.divisor);
    }
}

TEST(Mr_PrepareMotionBlur, AnglesReduceIntoHalfATurn)
{
    // Angles are equal modulo 180: 719 - 3 * 180 = 179 and -1 + 180 = 179. INT_MIN % 360 is -128,
    // so its partner is 232, which itself reduces to 52. The two extremes also catch arithmetic
    // that would overflow on the raw angle.
    const int32 pairs[][2] = { { 200, 20 }, { 360, 0 }, { -90, 90 }, { 719, 179 }, { -1, 179 }, { INT_MIN, INT_MIN % 360 + 360 }, { INT_MAX, INT_MAX % 180 } };
    for (int32 length : { 2, 5, 9 }) {
        for (const auto& pair : pairs) {
            SCOPED_TRACE(std::to_string(length) + " at " + std::to_string(pair[0]) + " and " + std::to_string(pair[1]));
            Mt_filterKernel a, b;
            Mr_PrepareMotionBlur(&a, length, pair[0]);
            Mr_PrepareMotionBlur(&b, length, pair[1]);
            EXPECT_EQ(KernelRows(a), KernelRows(b));
            EXPECT_EQ(a.divisor, b.divisor);
        }
    }
}

// Both kernels must read the same as a correlation and as a convolution.
TEST(Mr_PrepareMotionBlur, KernelsAreSymmetricUnderAHalfTurn)
{
    Mt_filterKernel kernel;
    for (int32 length = 1; length <= kMaxFilterRadius; length++) {
        for (int32 angle = 0; angle < 180; angle++) {
            Mr_PrepareMotionBlur(&kernel, length, angle);
            int32 n = 2 * length;
            // The loops stop at the first mismatch, so a failure is reported once, with the whole
            // kernel printed.
            bool symmetric = true;
            for (int32 k = 0; k <= n && symmetric; k++)
                for (int32 m = 0; m <= n && symmetric; m++)
                    symmetric = kernel.weights[k][m] == kernel.weights[n - k][n - m];
            ASSERT_TRUE(symmetric) << "length " << length << " angle " << angle << ": " << Describe(KernelRows(kernel));
            // The centre weight depends on the length alone, not on the angle.
            ASSERT_EQ(kernel.weights[length][length], length + 1) << "length " << length << " angle " << angle;
        }
    }
    for (int32 radius = 0; radius <= kMaxFilterRadius; radius++) {
        Mr_PrepareBlur(&kernel, radius);
        for (int32 k = 0; k <= 2 * radius; k++)
            for (int32 m = 0; m <= 2 * radius; m++)
                ASSERT_EQ(kernel.weights[k][m], kernel.weights[2 * radius - k][2 * radius - m]) << "blur radius " << radius;
    }
}

TEST(Mr_PrepareBlur, NeverWritesPastTheWeights)
{
    // Arrays directly around the kernel catch writes that run off either end of it.
    struct Guarded {
        unsigned char before[64];
        Mt_filterKernel kernel;
        unsigned char after[64];
    };
    // Covers both sides of the allowed range. INT_MAX and INT_MIN would overflow in an expression
    // such as 2 * radius, so the range has to be checked before any size is computed.
    const int32 radii[] = { 31, 32, 40, 1000, -1, -5, INT_MAX, INT_MIN };
    for (int32 radius : radii) {
        for (bool motion : { false, true }) {
            SCOPED_TRACE((motion ? "motion " : "blur ") + std::to_string(radius));
            Guarded g;
            // Fills the kernel as well as the guards, so a weight that was not written reads as
            // 0x5A5A5A5A.
            std::memset(&g, 0x5A, sizeof g);
            if (motion)
                Mr_PrepareMotionBlur(&g.kernel, radius, 30);
            else
                Mr_PrepareBlur(&g.kernel, radius);
            for (unsigned char byte : g.before)
                ASSERT_EQ(byte, 0x5A);
            for (unsigned char byte : g.after)
                ASSERT_EQ(byte, 0x5A);
            // The radius is stored even when it is out of range; that is how the filter can
            // recognise the kernel as unusable later.
            EXPECT_EQ(g.kernel.radius, radius);
            EXPECT_GE(g.kernel.divisor, 1);
            if (radius > kMaxFilterRadius || radius < 0) {
                // Nothing written, so the filter refuses the kernel.
                EXPECT_EQ(g.kernel.weights[0][0], 0x5A5A5A5A);
                TestImage src(4, 4), dst(4, 4);
                src.Fill(0x11223344);
                dst.Fill(0x01020304);
                Mr_FilterImage(src.Image(), dst.Image(), &g.kernel, true, true);
                EXPECT_EQ(dst.Get(2, 2), 0x01020304u);
            }
        }
    }
}

TEST(Mr_FilterImage, UniformImageStaysUniformUpToItsBorders)
{
    // With border weights taken out of the divisor, each channel is v * s / s, where s is the sum
    // of the weights on the image. On a 1x1 image the radius 1 blur computes 2 * 200 / (10 - 8) =
    // 200.
    std::vector<Mt_filterKernel> kernels(7);
    Mr_PrepareBlur(&kernels[0], 1);
    Mr_PrepareBlur(&kernels[1], 3);
    Mr_PrepareBlur(&kernels[2], 7);
    Mr_PrepareMotionBlur(&kernels[3], 2, 45);
    Mr_PrepareMotionBlur(&kernels[4], 5, 30);
    Mr_PrepareMotionBlur(&kernels[5], 11, 100);
    Mr_PrepareBlur(&kernels[6], 31);
    const int32 sizes[][2] = { { 1, 1 }, { 2, 3 }, { 7, 5 }, { 33, 9 }, { 70, 40 } };
    for (const auto& kernel : kernels) {
        for (const auto& size : sizes) {
            SCOPED_TRACE("radius " + std::to_string(kernel.radius) + ", divisor " + std::to_string(kernel.divisor) + ", " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
            TestImage src(size[0], size[1]), dst(size[0], size[1]);
            // Four different channel values, so channels that get mixed up show as well. The
            // destination starts at 0, so a skipped pixel fails too.
            src.Fill(0xC8407F13);
            dst.Fill(0);
            // The parameter is a pointer to non-const. The kernels in the vector are not const
            // objects, so the cast is well defined.
            Mr_FilterImage(src.Image(), dst.Image(), const_cast<Mt_filterKernel*>(&kernel), true, true);
            for (int32 i = 0; i < size[1]; i++)
                for (int32 j = 0; j < size[0]; j++)
                    ASSERT_EQ(dst.Get(i, j), 0xC8407F13u) << "at row " << i << " column " << j;
            EXPECT_TRUE(dst.GuardsIntact());
        }
    }
}

TEST(Mr_FilterImage, BorderTapsLeaveTheDivisor)
{
    Mt_filterKernel blur;
    Mr_PrepareBlur(&blur, 1);

    // The top-left corner: (2 * itself + its three neighbours) / 5.
    TestImage src(3, 3), dst(3, 3);
    // clang-format off
    const uint32 pixels[3][3] = { { 0x000A6450, 0x00FF0001, 0x00000000 },
                                  { 0x00030000, 0x00020003, 0x00000000 },
                                  { 0x00000000, 0x00000000, 0x00000000 } };
    // clang-format on
    for (int32 i = 0; i < 3; i++)
        for (int32 j = 0; j < 3; j++)
            src.Set(i, j, pixels[i][j]);
    Mr_FilterImage(src.Image(), dst.Image(), &blur, true, true);
    uint32 expected = 0;
    for (int c = 0; c < 4; c++) {
        auto channel = [&](int32 i, int32 j) { return (pixels[i][j] >> (8 * c)) & 0xFF; };
        // Five of the nine taps fall outside, so the divisor is 10 - 5 = 5. Channel 0 gives (160 +
        // 1 + 0 + 3) / 5 = 32, channel 1 gives 200 / 5 = 40, channel 2 gives (20 + 255 + 3 + 2) /
        // 5 = 56, which makes 0x00382820.
        uint32 v = (2 * channel(0, 0) + channel(0, 1) + channel(1, 0) + channel(1, 1)) / 5;
        expected |= v << (8 * c);
    }
    EXPECT_EQ(dst.Get(0, 0), expected);

    // A lone 1 among zeros: 2 / 10 truncates to 0 at the centre.
    TestImage single(5, 5), out(5, 5);
    single.Fill(0);
    // The eight neighbours see the 1 through a weight of 1, so they get 1 / 10, which is 0 too.
    // The outermost pixels are out of its reach.
    single.Set(2, 2, 0x01010101);
    Mr_FilterImage(single.Image(), out.Image(), &blur, true, true);
    for (int32 i = 0; i < 5; i++)
        for (int32 j = 0; j < 5; j++)
            EXPECT_EQ(out.Get(i, j), 0u) << "at row " << i << " column " << j;
}

TEST(Mr_FilterImage, UnsuitableInputLeavesTheDestinationUntouched)
{
    Mt_filterKernel blur;
    Mr_PrepareBlur(&blur, 1);
    // Each bad kernel is a copy of the good one with one field changed, so a refusal can only come
    // from that field.
    Mt_filterKernel noDivisor = blur;
    noDivisor.divisor = 0;
    Mt_filterKernel tooWide = blur;
    tooWide.radius = 32;
    Mt_filterKernel negative = blur;
    negative.radius = -1;

    struct Case {
        const char* name;
        int32 dstWidth, dstHeight, srcDepth, dstDepth;
        Mt_filterKernel* kernel;
        bool color, alpha;
    };
    const Case cases[] = {
        { "narrower destination", 7, 8, 4, 4, &blur, true, true },
        { "lower destination", 8, 7, 4, 4, &blur, true, true },
        { "8-bit source", 8, 8, 1, 4, &blur, true, true },
        { "16-bit destination", 8, 8, 4, 2, &blur, true, true },
        { "divisor 0", 8, 8, 4, 4, &noDivisor, true, true },
        { "radius 32", 8, 8, 4, 4, &tooWide, true, true },
        { "radius -1", 8, 8, 4, 4, &negative, true, true },
        { "no channel", 8, 8, 4, 4, &blur, false, false },
        { "no kernel", 8, 8, 4, 4, nullptr, true, true },
    };
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2 repeats the default padding, only to reach the depth argument after it.
        TestImage src(8, 8, 2, c.srcDepth), dst(c.dstWidth, c.dstHeight, 2, c.dstDepth);
        src.Randomize(random);
        dst.Randomize(random);
        // Taken with margins and padding, so one comparison covers writes inside and outside the
        // image.
        std::vector<unsigned char> before = dst.Buffer();
        Mr_FilterImage(src.Image(), dst.Image(), c.kernel, c.color, c.alpha);
        EXPECT_EQ(dst.Buffer(), before);
    }
    TestImage src(8, 8);
    // Keeps the size and row pointers of src and loses only bits, so a valid-looking rows array
    // must not be enough for the filter to go ahead. These calls have no expectations after them;
    // they only have to return.
    Mt_image empty = *src.Image();
    empty.bits = nullptr;
    Mr_FilterImage(&empty, src.Image(), &blur, true, true);
    Mr_FilterImage(src.Image(), &empty, &blur, true, true);
    Mr_FilterImage(nullptr, src.Image(), &blur, true, true);
}

TEST(Mr_FilterImage, LargerDestinationKeepsItsPixelsOutsideTheSourceArea)
{
    Mt_filterKernel blur;
    Mr_PrepareBlur(&blur, 2);
    std::mt19937 random(11);
    // The reference runs at the source's size, because the borders that lower the divisor are
    // those of the 9x6 source, not of the 15x10 destination.
    TestImage src(9, 6), dst(15, 10), expected(9, 6);
    src.Randomize(random);
    dst.Fill(0x76543210);
    ReferenceFilter(src, expected, blur, true, true);
    Mr_FilterImage(src.Image(), dst.Image(), &blur, true, true);
    for (int32 i = 0; i < 10; i++)
        for (int32 j = 0; j < 15; j++)
            ASSERT_EQ(dst.Get(i, j), i < 6 && j < 9 ? expected.Get(i, j) : 0x76543210u) << "at row " << i << " column " << j;
    EXPECT_TRUE(dst.GuardsIntact());
}

// Every path against the reference, on seeded random pixels and kernels:
// widths 1 to 33 hit the row tails and the vector blocks' edges; negative
// weights hit the clamp and the truncation toward zero; weights beyond 16
// bits take the plain loop inside the vector paths; caller divisors need not
// be the weights' sum.
TEST(Mr_FilterImage, EveryPathMatchesThePlainReference)
{
    const uint32 seed = 20261222;
    std::mt19937 random(seed);
    const detail::FilterPath paths[] = { detail::FilterPath::Plain, detail::FilterPath::Sse2, detail::FilterPath::Avx2 };
    const bool flags[][2] = { { true, true }, { true, false }, { false, true } };
    struct KernelKind {
        const char* name;
        int32 low, high;
    };
    const KernelKind kinds[] = { { "small", 0, 9 }, { "signed", -40, 40 }, { "wide", -300000, 300000 } };
    int32 caseNumber = 0;
    for (const auto& path : paths) {
        // A skipped path draws no random numbers and does not advance caseNumber, so the cases a
        // later path gets depend on which paths are available.
        if (!detail::FilterPathAvailable(path)) {
            std::printf("filter path %d not available here: skipped\n", static_cast<int>(path));
            continue;
        }
        for (int32 radius = 0; radius <= 4; radius++) {
            for (int32 width = 1; width <= 33; width++) {
                for (int32 height : { 1, 2, 5, 12 }) {
                    // Kernel kind and flags share one index: small weights filter all channels,
                    // signed ones colour only, wide ones alpha only. Adding an entry to one table
                    // means revisiting both.
                    const KernelKind& kind = kinds[caseNumber % 3];
                    const bool* flag = flags[caseNumber % 3];
                    // Counted up before use below, so failure messages number the cases from 1.
                    caseNumber++;
                    Mt_filterKernel kernel;
                    kernel.radius = radius;
                    std::uniform_int_distribution<int32> weight(kind.low, kind.high);
                    int64 sum = 0;
                    for (int32 k = 0; k <= 2 * radius; k++)
                        for (int32 m = 0; m <= 2 * radius; m++)
                            sum += kernel.weights[k][m] = weight(random);
                    // Odd cases use the true sum when it is positive; the rest draw a divisor from
                    // 1 to 500. Kinds repeat every three cases and parity every two, so each kind
                    // meets both.
                    kernel.divisor = sum > 0 && caseNumber % 2 ? static_cast<int32>(sum) : 1 + static_cast<int32>(random() % 500);
                    TestImage src(width, height), dst(width, height), expected(width, height);
                    src.Randomize(random);
                    ReferenceFilter(src, expected, kernel, flag[0], flag[1]);
                    detail::FilterImageWithPath(path, src.Image(), dst.Image(), &kernel, flag[0], flag[1]);
                    bool same = true;
                    for (int32 i = 0; i < height && same; i++)
                        for (int32 j = 0; j < width && same; j++)
                            same = dst.Get(i, j) == expected.Get(i, j);
                    ASSERT_TRUE(same) << "seed " << seed << " case " << caseNumber << " path " << static_cast<int>(path) << " radius " << radius << " " << width << "x" << height << " kernel " << kind.name;
                    ASSERT_TRUE(dst.GuardsIntact()) << "case " << caseNumber;
                }
            }
        }
        // The widest kernel over an image with a full interior.
        Mt_filterKernel kernel;
        // At radius 31 the kernel is 63 wide, so on 80x70 only 18 columns by 8 rows of pixels have
        // all their taps on the image.
        Mr_PrepareMotionBlur(&kernel, kMaxFilterRadius, 37);
        TestImage src(80, 70), dst(80, 70), expected(80, 70);
        src.Randomize(random);
        ReferenceFilter(src, expected, kernel, true, true);
        detail::FilterImageWithPath(path, src.Image(), dst.Image(), &kernel, true, true);
        for (int32 i = 0; i < 70; i++)
            for (int32 j = 0; j < 80; j++)
                ASSERT_EQ(dst.Get(i, j), expected.Get(i, j)) << "radius 31, row " << i << " column " << j;
    }
}

TEST(Mr_FilterImage, FilteringAnImageIntoItselfReadsTheOriginal)
{
    Mt_filterKernel blur;
    Mr_PrepareBlur(&blur, 3);
    std::mt19937 random(5);
    TestImage image(40, 20), expected(40, 20);
    image.Randomize(random);
    // Has to run before the filter call, which overwrites the only copy of the source pixels. A
    // filter that wrote straight into the image would blur pixels it had already blurred and
    // differ from this result.
    ReferenceFilter(image, expected, blur, true, false);
    Mr_FilterImage(image.Image(), image.Image(), &blur, true, false);
    for (int32 i = 0; i < 20; i++)
        for (int32 j = 0; j < 40; j++)
            ASSERT_EQ(image.Get(i, j), expected.Get(i, j)) << "at row " << i << " column " << j;
}
