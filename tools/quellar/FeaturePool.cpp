#include "tools/quellar/FeaturePool.h"

namespace quellar {

namespace {

// A feature shape: nx x ny cells, and its weighted part as a block of cells.
struct Shape {
    int nx, ny;
    int partX, partY, partW, partH; // in cells
    float weight;
    bool secondDiagonalCell; // 2x2: the bottom-right cell as well
    bool tilted;
};

// Indices 0-4 BASIC, 5-7 CORE, 8-14 the tilted ones of ALL.
constexpr Shape kShapes[] = {
    {2, 1, 0, 0, 1, 1, 2.f, false, false}, {1, 2, 0, 0, 1, 1, 2.f, false, false},
    {3, 1, 1, 0, 1, 1, 3.f, false, false}, {1, 3, 0, 1, 1, 1, 3.f, false, false},
    {2, 2, 0, 0, 1, 1, 2.f, true, false},  {4, 1, 1, 0, 2, 1, 2.f, false, false},
    {1, 4, 0, 1, 1, 2, 2.f, false, false}, {3, 3, 1, 1, 1, 1, 9.f, false, false},
    {2, 1, 0, 0, 1, 1, 2.f, false, true},  {1, 2, 0, 0, 1, 1, 2.f, false, true},
    {3, 1, 1, 0, 1, 1, 3.f, false, true},  {1, 3, 0, 1, 1, 1, 3.f, false, true},
    {4, 1, 1, 0, 2, 1, 2.f, false, true},  {1, 4, 0, 1, 1, 2, 2.f, false, true},
    {3, 3, 1, 1, 1, 1, 9.f, false, true},
};

} // namespace

namespace {

// Calls block(shape, dx, dy, xFirst, xEnd, yEnd) for each cell size of each shape of the mode:
// the feature fits at every x in [xFirst, xEnd] and y in [0, yEnd].
template <typename Block>
void forEachHaarBlock(int width, int height, HaarMode mode, Block&& block)
{
    const int shapeCount = mode == HaarMode::Basic ? 5 : mode == HaarMode::Core ? 8 : 15;
    for (int shape = 0; shape < shapeCount; ++shape) {
        const Shape& s = kShapes[shape];
        for (int dy = 1; dy * s.ny <= height; ++dy)
            for (int dx = 1; dx * s.nx <= width; ++dx) {
                const int w = dx * s.nx, h = dy * s.ny;
                // A tilted feature (x, y, w, h) fits when x - h >= 0, x + w <= W, y + w + h <= H.
                const int xFirst = s.tilted ? h : 0;
                const int yEnd = s.tilted ? height - w - h : height - h;
                block(shape, dx, dy, xFirst, width - w, yEnd);
            }
    }
}

template <typename Block>
void forEachLbpBlock(int width, int height, Block&& block)
{
    for (int h = 1; 3 * h <= height; ++h)
        for (int w = 1; 3 * w <= width; ++w)
            block(w, h, width - 3 * w, height - 3 * h);
}

std::size_t positions(int xFirst, int xEnd, int yEnd)
{
    return xEnd < xFirst || yEnd < 0 ? 0 : static_cast<std::size_t>(xEnd - xFirst + 1) * static_cast<std::size_t>(yEnd + 1);
}

} // namespace

std::size_t FeaturePool::count(cascade::FeatureType type, int width, int height, HaarMode mode)
{
    std::size_t total = 0;
    if (type == cascade::FeatureType::Haar)
        forEachHaarBlock(width, height, mode,
                         [&](int, int, int, int xFirst, int xEnd, int yEnd) { total += positions(xFirst, xEnd, yEnd); });
    else
        forEachLbpBlock(width, height, [&](int, int, int xEnd, int yEnd) { total += positions(0, xEnd, yEnd); });
    return total;
}

std::size_t FeaturePool::bytesFor(std::size_t features)
{
    return features * sizeof(Entry);
}

FeaturePool FeaturePool::haar(int width, int height, HaarMode mode)
{
    FeaturePool pool;
    pool.type_ = cascade::FeatureType::Haar;
    pool.entries_.reserve(count(cascade::FeatureType::Haar, width, height, mode));
    forEachHaarBlock(width, height, mode, [&](int shape, int dx, int dy, int xFirst, int xEnd, int yEnd) {
        for (int y = 0; y <= yEnd; ++y)
            for (int x = xFirst; x <= xEnd; ++x)
                pool.entries_.push_back(Entry{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                              static_cast<std::uint16_t>(dx), static_cast<std::uint16_t>(dy),
                                              static_cast<std::uint8_t>(shape)});
    });
    return pool;
}

FeaturePool FeaturePool::lbp(int width, int height)
{
    FeaturePool pool;
    pool.type_ = cascade::FeatureType::Lbp;
    pool.entries_.reserve(count(cascade::FeatureType::Lbp, width, height, HaarMode::Basic));
    forEachLbpBlock(width, height, [&](int w, int h, int xEnd, int yEnd) {
        for (int y = 0; y <= yEnd; ++y)
            for (int x = 0; x <= xEnd; ++x)
                pool.entries_.push_back(Entry{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                              static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0});
    });
    return pool;
}

cascade::HaarFeature FeaturePool::haarFeature(std::size_t index) const
{
    const Entry& e = entries_[index];
    const Shape& s = kShapes[e.shape];
    const int x = e.x, y = e.y, dx = e.dx, dy = e.dy;
    cascade::HaarFeature f;
    f.tilted = s.tilted;
    f.rects.push_back(cascade::HaarRect{x, y, dx * s.nx, dy * s.ny, -1.f});
    if (s.tilted) {
        // Cell (i, j) is the tilted rectangle (x + i*dx - j*dy, y + i*dx + j*dy, dx, dy).
        f.rects.push_back(cascade::HaarRect{x + s.partX * dx - s.partY * dy, y + s.partX * dx + s.partY * dy,
                                            s.partW * dx, s.partH * dy, s.weight});
    } else {
        f.rects.push_back(cascade::HaarRect{x + s.partX * dx, y + s.partY * dy, s.partW * dx, s.partH * dy, s.weight});
        if (s.secondDiagonalCell)
            f.rects.push_back(cascade::HaarRect{x + dx, y + dy, dx, dy, s.weight});
    }
    return f;
}

cascade::LbpFeature FeaturePool::lbpFeature(std::size_t index) const
{
    const Entry& e = entries_[index];
    return cascade::LbpFeature{e.x, e.y, e.dx, e.dy};
}

} // namespace quellar
