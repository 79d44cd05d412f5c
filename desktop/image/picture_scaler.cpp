#include "desktop/image/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace quillora::desktop {
namespace {

// Weights are fixed point: kOne is a weight of 1.
constexpr int kWeightBits = 14;
constexpr std::int32_t kOne = 1 << kWeightBits;
// The bits the vertical pass keeps below the byte, so that the horizontal
// one rounds only once: 255 << kKeptBits times kOne still fits an int32.
constexpr int kKeptBits = 8;

// The source pixels and weights behind each output pixel of one axis, for
// the output positions [begin, end). Each output has `stride` slots; the
// unused ones weigh nothing; each output's weights sum to exactly kOne, so a
// flat colour stays exactly itself.
struct AxisTaps {
    int stride = 0;
    std::vector<int> first;             // per output: the first source pixel
    std::vector<std::int32_t> weights;  // per output: `stride` weights

    int lowestSource() const { return first.empty() ? 0 : first.front(); }
    int highestSource() const { return first.empty() ? 0 : first.back() + stride - 1; }

    // Adds one output from weights in any scale.
    void add(int firstSource, const std::vector<double>& exact) {
        double total = 0;
        for (const double weight : exact) total += weight;
        std::int32_t sum = 0;
        std::size_t largest = weights.size();
        for (const double weight : exact) {
            const auto fixed = static_cast<std::int32_t>(std::lround(weight / total * kOne));
            if (largest == weights.size() || fixed > weights[largest]) largest = weights.size();
            weights.push_back(fixed);
            sum += fixed;
        }
        weights[largest] += kOne - sum;
        first.push_back(firstSource);
    }
};

// Area averaging: output pixel o covers the source interval [o r, (o+1) r)
// with r = source / target, each source pixel weighed by its overlap.
AxisTaps averagingTaps(int source, int target, int begin, int end) {
    const double ratio = static_cast<double>(source) / target;
    AxisTaps taps{static_cast<int>(std::ceil(ratio)) + 1, {}, {}};
    std::vector<double> exact(static_cast<std::size_t>(taps.stride));
    for (int output = begin; output < end; ++output) {
        const double from = output * ratio;
        const double to = std::min<double>((output + 1) * ratio, source);
        // The last slots may lie past the source's end; they weigh nothing
        // and the first moves back so that all of them lie inside.
        const int first = std::clamp(static_cast<int>(from), 0, std::max(0, source - taps.stride));
        for (int slot = 0; slot < taps.stride; ++slot) {
            const double overlap =
                std::min<double>(first + slot + 1, to) - std::max<double>(first + slot, from);
            exact[static_cast<std::size_t>(slot)] = std::max(0.0, overlap);
        }
        taps.add(first, exact);
    }
    return taps;
}

// Bilinear: output pixel o samples the source at its centre's position,
// between the two nearest source pixels (the edge pixel repeats).
AxisTaps bilinearTaps(int source, int target, int begin, int end) {
    AxisTaps taps{std::min(source, 2), {}, {}};
    for (int output = begin; output < end; ++output) {
        const double centre = (output + 0.5) * source / target - 0.5;
        const double clamped = std::clamp(centre, 0.0, static_cast<double>(source - 1));
        // Keep both slots inside the source: the last pixel leans back.
        const int first = std::min(static_cast<int>(clamped), source - taps.stride);
        const double fraction = clamped - first;
        taps.add(first, taps.stride == 2 ? std::vector<double>{1.0 - fraction, fraction}
                                         : std::vector<double>{1.0});
    }
    return taps;
}

AxisTaps axisTaps(int source, int target, int begin, int end) {
    return target < source ? averagingTaps(source, target, begin, end)
                           : bilinearTaps(source, target, begin, end);
}

}  // namespace

// Row by row: down first, over the source columns the row needs, every byte
// of the 0x00RRGGBB words alike (a plain loop the compiler vectorises, the
// same whatever the byte order); then across, from that one row.
Image scalePicture(const Image& picture, int width, int height, const Rect& region) {
    const Rect visible = intersection(region, {0, 0, width, height});
    if (picture.empty() || visible.empty()) return {};
    const AxisTaps columns = axisTaps(picture.width, width, visible.x, visible.right());
    const AxisTaps rows = axisTaps(picture.height, height, visible.y, visible.bottom());
    const int firstColumn = columns.lowestSource();
    const auto bytesUsed = static_cast<std::size_t>(
        (std::min(columns.highestSource(), picture.width - 1) - firstColumn + 1) * 4);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.pixels.data());
    const auto rowBytes = static_cast<std::size_t>(picture.width) * 4;

    Image scaled{visible.width, visible.height,
                 std::vector<std::uint32_t>(static_cast<std::size_t>(visible.width) *
                                            static_cast<std::size_t>(visible.height))};
    auto* out = reinterpret_cast<std::uint8_t*>(scaled.pixels.data());
    std::vector<std::int32_t> down(bytesUsed);
    for (int row = 0; row < visible.height; ++row) {
        std::fill(down.begin(), down.end(), 0);
        const auto rowTaps = static_cast<std::size_t>(row * rows.stride);
        for (int tap = 0; tap < rows.stride; ++tap) {
            const std::int32_t weight = rows.weights[rowTaps + static_cast<std::size_t>(tap)];
            if (weight == 0) continue;
            const std::uint8_t* __restrict in =
                bytes +
                static_cast<std::size_t>(rows.first[static_cast<std::size_t>(row)] + tap) *
                    rowBytes +
                static_cast<std::size_t>(firstColumn) * 4;
            // No aliasing between the two (restrict), so the loop vectorises.
            std::int32_t* __restrict sum = down.data();
            for (std::size_t i = 0; i < bytesUsed; ++i) sum[i] += weight * in[i];
        }
        constexpr int kDrop = kWeightBits - kKeptBits;
        for (std::int32_t& value : down) value = (value + (1 << (kDrop - 1))) >> kDrop;

        for (int column = 0; column < visible.width; ++column) {
            const auto columnTaps = static_cast<std::size_t>(column * columns.stride);
            const auto start = static_cast<std::size_t>(
                (columns.first[static_cast<std::size_t>(column)] - firstColumn) * 4);
            std::int32_t sum[4] = {};
            for (int tap = 0; tap < columns.stride; ++tap) {
                const std::int32_t weight =
                    columns.weights[columnTaps + static_cast<std::size_t>(tap)];
                const std::int32_t* in = &down[start + static_cast<std::size_t>(tap) * 4];
                for (int byte = 0; byte < 4; ++byte) sum[byte] += weight * in[byte];
            }
            constexpr int kShift = kWeightBits + kKeptBits;
            for (int byte = 0; byte < 4; ++byte) {
                *out++ = static_cast<std::uint8_t>(
                    std::min(255, (sum[byte] + (1 << (kShift - 1))) >> kShift));
            }
        }
    }
    return scaled;
}

}  // namespace quillora::desktop
