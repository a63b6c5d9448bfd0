#include "studio/engine/detail/NoiseSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

using namespace studio::detail;

namespace {

// The difference b - a taken into (-16, 16]: the step between two lattice
// coordinates that may lie on either side of the period's end.
double Step(float a, float b)
{
    double step = std::fmod(double(b) - double(a) + 48.0, 32.0) - 16.0;
    return step;
}

struct TileCase {
    int32 width, height, scale, octave;
};

// clang-format off
const TileCase kTiles[] = {
    // width height scale octave
    { 256,  256,  1, 0 },
    { 256,  256,  1, 3 },
    { 100,   16,  4, 2 },
    {  17, 1024,  3, 5 },
    {  33,   33, 64, 9 },
};
// clang-format on

TEST(NoiseSpace, TheStepFromTheLastColumnToTheFirstIsTheStepBetweenAnyTwo)
{
    for (const TileCase& tile : kTiles) {
        SCOPED_TRACE(testing::Message() << tile.width << " x " << tile.height << ", scale " << tile.scale << ", octave " << tile.octave);
        OctaveAxes axes = MakeOctaveAxes(tile.width, tile.height, tile.scale, 9, tile.octave);
        for (int axis = 0; axis < 3; axis++) {
            for (const std::vector<float>* line : { &axes.column[axis], &axes.row[axis] }) {
                size_t size = line->size();
                double step = Step((*line)[0], (*line)[1 % size]);
                for (size_t i = 0; i < size; i++) {
                    // Each step is 32 * periods / size modulo 32, computed
                    // afresh for every position, so only float rounding of
                    // coordinates below 32 (a few 1e-6) separates them.
                    ASSERT_NEAR(Step((*line)[i], (*line)[(i + 1) % size]), step, 1e-4) << "axis " << axis << " at " << i;
                }
            }
        }
    }
}

TEST(NoiseSpace, NoTwoPixelsOfAnOctaveReadTheSameSpotOfTheLattice)
{
    // The plain plane at R repeats would give R x R pixels the same spot.
    for (const TileCase& tile : { TileCase { 64, 64, 1, 2 }, TileCase { 48, 24, 2, 1 }, TileCase { 40, 40, 1, 0 } }) {
        SCOPED_TRACE(testing::Message() << tile.width << " x " << tile.height << ", scale " << tile.scale << ", octave " << tile.octave);
        OctaveAxes axes = MakeOctaveAxes(tile.width, tile.height, tile.scale, 3, tile.octave);
        std::set<std::tuple<long, long, long>> spots;
        for (int32 y = 0; y < tile.height; y++) {
            for (int32 x = 0; x < tile.width; x++) {
                MVector3 p = OctavePoint(axes, x, y);
                auto spot = std::make_tuple(std::lround(p.x * 1000) % 32000, std::lround(p.y * 1000) % 32000, std::lround(p.z * 1000) % 32000);
                EXPECT_TRUE(spots.insert(spot).second) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(NoiseSpace, RepeatsKeepFeaturesRoundOnTilesThatAreNotSquare)
{
    struct {
        int32 width, height, scale, repeatsX, repeatsY;
    } cases[] = {
        { 256, 256, 4, 4, 4 },
        { 512, 256, 1, 2, 1 },
        { 100, 16, 4, 25, 4 },
        { 16, 1024, 64, 64, 4096 },
    };
    for (const auto& item : cases) {
        int32 rx, ry;
        TileRepeats(item.width, item.height, item.scale, &rx, &ry);
        EXPECT_EQ(rx, item.repeatsX) << item.width << " x " << item.height;
        EXPECT_EQ(ry, item.repeatsY) << item.width << " x " << item.height;
    }
}

} // namespace
